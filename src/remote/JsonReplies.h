#pragma once
// The API's answers: JSON objects, errors as {"error": "..."} with a plain
// reason, none of them kept by a cache.

#include <QJsonArray>
#include <QJsonObject>

#include <string>

#include "HttpDaemon.h"

namespace remote {

HttpResponse JsonResponse(int status, const QJsonObject& object);
HttpResponse ErrorResponse(int status, const std::string& why);

}  // namespace remote
