#include "Console.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>
#else
#include <unistd.h>
#endif

bool StandardErrorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

bool WriteStandardOutput(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    // Text mode would turn each CR LF into CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 && written == size_t(bytes.size());
}

void WriteText(std::FILE *stream, const QString &text)
{
#ifdef Q_OS_WIN
    // Bytes would be shown in the console's own code page, not the one
    // Windows encodes them in: "ö" would come out as another letter.
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
        SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(console, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()), &written, nullptr);
        return;
    }
#endif
    // A file or a pipe gets UTF-8, which keeps every character ("→" too);
    // the system's 8-bit encoding would turn some into "?".
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

void QuietQtMessages()
{
    if (qEnvironmentVariableIntValue("TORVIX_QT_MESSAGES") != 0)
        return;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtFatalMsg)
            return;
        std::fputs((message + u'\n').toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    });
}

const char *HeadlessPlatform()
{
#ifdef Q_OS_WIN
    return nullptr;
#else
    return "offscreen";
#endif
}
