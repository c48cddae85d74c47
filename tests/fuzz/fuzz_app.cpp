// The application object every target needs: picture decoding goes through
// Qt's image plugins and the preview draws text with Qt's fonts. It lives for
// the whole run, on the offscreen platform, and the toolkit's notes are kept
// off the fuzzer's output.
#include <QGuiApplication>

namespace {

void quietToolkitMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qInstallMessageHandler(quietToolkitMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}
