/*
 * Builds one text from the exception and uses it for both standard error and the box. Standard
 * error comes first, so the text is out before the box waits for the user.
 */
#include "StartupFailure.h"

#include <QMessageBox>

#include <cstdio>

#include "player/ErrorReport.h"
#include "runtime/ErrorReportText.h"
#include "runtime/Exceptions.h"

namespace app {

int ReportStartupFailure(const std::exception& failure, bool showBox) {
    // Only runtime::Exception carries a kind and an address; any other exception is reported as
    // "Exception" with a null address.
    const auto* known = dynamic_cast<const runtime::Exception*>(&failure);
    const std::string kind = known ? known->Kind() : "Exception";
    const void* address = known ? known->Address() : nullptr;
    const std::string text = runtime::StartupFailureText(kind, Unit1::ProgramFileName(), address, failure.what());
    std::fprintf(stderr, "%s", text.c_str());
    if (!showBox) return 1;
    QMessageBox box(QMessageBox::Critical, runtime::kStartupFailureTitle, QString::fromStdString(text),
                    QMessageBox::Ok);
    // The failure's message may quote the file: never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return 1;
}

}  // namespace app
