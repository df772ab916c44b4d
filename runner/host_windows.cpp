// Windows-only parts of the host: console, COM and the text conversions of the command line.
#include "host_main.h"

#ifdef Q_OS_WIN
#include <climits>
#include <cstdio>
#include <io.h>
#include <iostream>
#include <stdexcept>

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

namespace host_windows {

// The streams are reopened only for a newly allocated console; with the parent's console the
// function returns at once.
void attachConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS) || !IsDebuggerPresent()) return;
    if (!AllocConsole()) return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

// The apartment belongs to the calling thread, so uninitialiseCom has to run on that same thread.
void initialiseCom() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
void uninitialiseCom() { CoUninitialize(); }

std::string wideToUtf8(const wchar_t* text)
{
    if (!text) return {};
    // Length -1 makes the count include the terminator: "abc" needs 4 bytes, and the resize below
    // cuts the result back to 3. An unpaired surrogate makes the call return 0, which ends as an
    // empty string.
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string out(size_t(needed), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), needed, nullptr, nullptr) == 0)
        return {};
    out.resize(size_t(needed) - 1);
    return out;
}

std::wstring utf8ToWide(const std::string& text)
{
    // The conversion reports a zero length as an error, so empty text is answered before it.
    if (text.empty()) return {};
    if (text.size() > size_t(INT_MAX))
        throw std::overflow_error("String de entrada muito longa: size_t-length não cabe no int.");
    const int length = int(text.size());
    // With an explicit length no terminator is counted, and the result needs no trimming.
    const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed == 0)
        throw std::runtime_error("Não é possível obter o comprimento da string de resultado ao converter.");
    std::wstring out(size_t(needed), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, out.data(), needed) == 0)
        throw std::runtime_error("Não é possível converter de UTF-8 para UTF-16");
    return out;
}

QStringList commandLineArguments()
{
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list) return {};
    QStringList out;
    // Starts at 1 to skip the program path; an argument that can't be converted stays in the list
    // as an empty string.
    for (int i = 1; i < count; ++i) out << QString::fromStdString(wideToUtf8(list[i]));
    LocalFree(list);
    return out;
}

}  // namespace host_windows
#endif
