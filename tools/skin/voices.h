// Voices spoken by espeak-ng at build time (Mandarin, a male and a female voice; the dialect
// variant is the same voice lower and slower). Each WAV is kept in a cache folder under a name
// made from its words and voice, so a later run speaks only what is new.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skin {

struct VoiceJob {
    std::string name;   // resource title
    std::string words;  // UTF-8
    int style = 0;      // VoiceStyle
};

// The espeak-ng arguments of a voice style (voice, pitch, speed).
std::vector<std::string> VoiceArguments(int style);

// Speaks every job (in parallel, `workers` at a time) into the cache folder and answers the WAV
// bytes by name. False, with the reason in error, when a voice cannot be made.
bool SpeakAll(const std::vector<VoiceJob>& jobs, const std::string& cacheDir, int workers,
              std::map<std::string, std::vector<uint8_t>>& out, std::string& error);

}  // namespace skin
