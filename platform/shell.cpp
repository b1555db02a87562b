/*
 * Launches child processes through posix_spawn and hands web pages to the desktop. OpenUrl filters
 * the text with IsWebUrl, then passes it to the installed hook, answers true when headless, or
 * ends in StartProgram with xdg-open. StartProgram converts GBK texts just before the spawn, while
 * OwnProgramPath and SetCommandLine convert the other way as texts come in. SetCommandLine has to
 * run before anyone keeps the reference from CommandLineArgs, because it clears and refills that
 * same vector.
 */
#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/textcodec.h"

extern char** environ;

namespace plat {
namespace {

std::mutex g_lock;
UrlOpener g_opener;
std::vector<std::string> g_args;

bool IsHeadless() {
    const char* p = std::getenv("KWZP_PLATFORM");
    return p && std::strcmp(p, "headless") == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Texts inside are GBK; the system and other programs speak UTF-8. Bytes that are not valid GBK
// pass unchanged, so nothing is lost on the way.
std::string ToSystem(const std::string& gbk) {
    if (auto u = GbkToUtf8Strict(gbk)) return *u;
    return gbk;
}
std::string FromSystem(const std::string& utf8) {
    if (auto g = Utf8ToGbkStrict(utf8)) return *g;
    return utf8;
}

}  // namespace

bool IsWebUrl(std::string_view url) {
    size_t schemeLen = 0;
    if (StartsWithNoCase(url, "http://"))
        schemeLen = 7;
    else if (StartsWithNoCase(url, "https://"))
        schemeLen = 8;
    else
        return false;
    // Read as unsigned, bytes from 0x80 up compare as large values, so GBK or UTF-8 bytes pass and
    // only blanks and control characters are refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    std::string_view rest = url.substr(schemeLen);
    size_t hostEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, hostEnd);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host = authority.substr(0, authority.find(':'));
    return !host.empty();
}

void SetUrlOpener(UrlOpener opener) {
    std::lock_guard<std::mutex> g(g_lock);
    g_opener = std::move(opener);
}

bool OpenUrl(std::string_view url) {
    if (!IsWebUrl(url)) return false;
    std::string text(url);
    UrlOpener opener;
    {
        // The hook is copied under the lock and called after its release, so a hook that calls
        // SetUrlOpener does not deadlock.
        std::lock_guard<std::mutex> g(g_lock);
        opener = g_opener;
    }
    if (opener) return opener(text);
    if (IsHeadless()) return true;
    return StartProgram("xdg-open", {text});
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args, int* pid) {
    if (program.empty()) return false;
    std::vector<std::string> converted;
    converted.reserve(args.size() + 1);
    converted.push_back(ToSystem(program));
    for (const auto& a : args) converted.push_back(ToSystem(a));
    // argv points into the strings of converted, so that vector has to be complete before the
    // pointers are taken and stay unchanged until the spawn returns.
    std::vector<char*> argv;
    for (auto& a : converted) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    int rc = program.find('/') == std::string::npos
                 ? posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ)
                 : posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return false;
    if (pid) *pid = child;
    // Reap the child when it ends so it never lingers as a zombie.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

std::string OwnProgramPath() {
    char buf[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return FromSystem(std::string(buf, size_t(n)));
}

void SetCommandLine(int argc, const char* const* argv) {
    std::lock_guard<std::mutex> g(g_lock);
    g_args.clear();
    for (int i = 1; i < argc; ++i)
        if (argv[i]) g_args.push_back(FromSystem(argv[i]));
}

const std::vector<std::string>& CommandLineArgs() { return g_args; }

}  // namespace plat
