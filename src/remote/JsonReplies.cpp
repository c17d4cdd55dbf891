/*
 * Turns a JSON object into a whole response; errors take the same path, so they too carry the
 * no-store header.
 */
#include "JsonReplies.h"

#include <QJsonDocument>

namespace remote {

HttpResponse JsonResponse(int status, const QJsonObject& object) {
    // The content type stays at the struct's default, application/json.
    HttpResponse response;
    response.status = status;
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

HttpResponse ErrorResponse(int status, const std::string& why) {
    return JsonResponse(status, QJsonObject{{"error", QString::fromStdString(why)}});
}

}  // namespace remote
