#include "Console.h"

#include "Win1252.h"

#include <QStringList>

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

namespace {

#ifdef Q_OS_WIN

const QString EraseLine = QStringLiteral("\033[K");

// The console behind a stream, or null for a file or a pipe.
HANDLE consoleOf(std::FILE *stream, DWORD &mode)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// What ESC [ K does, through the console's own calls: a console may take
// the mode for escape sequences and show them as they are all the same
// (Wine's does), or refuse it (before Windows 10, the legacy console).
void eraseToLineEnd(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(console, &info) || info.dwSize.X <= info.dwCursorPosition.X)
        return;
    const auto count = DWORD(info.dwSize.X - info.dwCursorPosition.X);
    DWORD done = 0;
    FillConsoleOutputCharacterW(console, L' ', count, info.dwCursorPosition, &done);
    FillConsoleOutputAttribute(console, info.wAttributes, count, info.dwCursorPosition, &done);
}

void writeConsole(HANDLE console, DWORD mode, const QString &text)
{
    // A carriage return goes back to the line's start.
    SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT);
    const QStringList parts = text.split(EraseLine);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            eraseToLineEnd(console);
        const QString &part = parts.at(i);
        DWORD written = 0;
        if (!part.isEmpty())
            WriteConsoleW(console, reinterpret_cast<const wchar_t *>(part.utf16()), DWORD(part.size()), &written, nullptr);
    }
}

#endif

bool isTerminal(std::FILE *stream)
{
#ifdef Q_OS_WIN
    DWORD mode = 0;
    return consoleOf(stream, mode) != nullptr;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

} // namespace

bool WriteStandardOutput(const QByteArray &bytes, TTextEncoding encoding)
{
    // A parameter file's letters are Windows-1252: a console would show them
    // in its own code page ("lõsta" for "lästa"), a terminal as broken UTF-8.
    if (isTerminal(stdout)) {
        WriteText(stdout, encoding == TTextEncoding::Windows1252 ? FromWin1252(bytes) : QString::fromUtf8(bytes));
        return std::ferror(stdout) == 0;
    }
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
    DWORD mode = 0;
    if (const HANDLE console = consoleOf(stream, mode)) {
        std::fflush(stream);
        writeConsole(console, mode, text);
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
