/*
 * Makes a WAV for each job by running espeak-ng as a child process and keeping the result in a
 * cache folder. The cached file names are worked out first, then worker threads fill in what is
 * absent, and after they have joined the calling thread reads the files into the map. The threads
 * write no shared data but the job counter and, under a lock, the failure text, so the map needs
 * no lock.
 */
#include "tools/skin/voices.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include "engine/kernel/name_key.h"

extern char** environ;

namespace skin {

namespace {

// A file that cannot be opened gives an empty vector, which the length check in SpeakAll catches.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Runs espeak-ng; true when it ended with status 0.
bool Speak(const std::vector<std::string>& args) {
    // The pointers borrow the strings in args, so args must stay unchanged during the call; the
    // list has to end in a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<std::string> VoiceArguments(int style) {
    switch (style) {
    case 0:
        return {"-v", "cmn", "-p", "32", "-s", "140"};  // male, dialect variant
    case 1:
        return {"-v", "cmn", "-p", "45", "-s", "165"};  // male, Mandarin
    case 2:
        return {"-v", "cmn+f2", "-p", "72", "-s", "145"};  // female, dialect variant
    default:
        return {"-v", "cmn+f3", "-p", "60", "-s", "170"};  // female, Mandarin
    }
}

bool SpeakAll(const std::vector<VoiceJob>& jobs, const std::string& cacheDir, int workers,
              std::map<std::string, std::vector<uint8_t>>& out, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(cacheDir, ec);
    std::vector<std::string> files(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        std::string id;
        // Voice settings are part of the name, so changing a pitch or speed leads to a new file
        // instead of an old recording.
        for (const std::string& a : VoiceArguments(jobs[i].style)) id += a + " ";
        id += jobs[i].words;
        const NameKey key = MakeNameKey(id.c_str());
        char name[64];
        std::snprintf(name, sizeof name, "/%08x%08x%08x.wav", key.rs, key.js, key.x31);
        files[i] = cacheDir + name;
    }
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::string failure;
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            if (std::filesystem::exists(files[i])) continue;
            // The final name appears only after a successful run; otherwise the check above could
            // take a half-written file for a finished one.
            const std::string temp = files[i] + ".part";
            std::vector<std::string> args = {"espeak-ng"};
            for (const std::string& a : VoiceArguments(jobs[i].style)) args.push_back(a);
            args.insert(args.end(), {"-w", temp, jobs[i].words});
            if (!Speak(args) || std::rename(temp.c_str(), files[i].c_str()) != 0) {
                std::lock_guard<std::mutex> guard(lock);
                // The other jobs still run after a failure; the last message stored is the one
                // reported.
                failure =
                    "espeak-ng could not speak " + jobs[i].name + " (is espeak-ng installed? see scripts/install-deps)";
            }
        }
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < std::max(1, workers); ++k) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        std::vector<uint8_t> bytes = ReadAll(files[i]);
        // A plain WAV header alone takes 44 bytes. Voices read before a failing one stay in out.
        if (bytes.size() < 44) {
            error = "voice " + jobs[i].name + " is empty";
            return false;
        }
        out[jobs[i].name] = std::move(bytes);
    }
    return true;
}

}  // namespace skin
