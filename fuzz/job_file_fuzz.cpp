// Job files come from other people's machines: any text whose hash holds
// must parse to a job, or be refused, without reading past anything, and
// a job that parses must come back the same from its own text. The input
// gets its hash line here, so that the fuzzer reaches the parser.
#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "job_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.empty() || text.back() != '\n')
        text += '\n';
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return 0;
    std::string hex;
    for (unsigned i = 0; i < length; ++i)
        hex += morsk::Format("%02x", digest[i]);
    text += "[HASH]\nSHA256=" + hex + "\n";

    morsk::JobFile job, again;
    std::string id, reason;
    if (!morsk::ParseJob(text, job, id, reason)) {
        if (reason.empty())
            std::abort();  // a refusal always says why
        return 0;
    }
    std::string againId;
    const std::string formatted = morsk::FormatJob(job);
    if (!morsk::ParseJob(formatted, again, againId, reason) || morsk::FormatJob(again) != formatted)
        std::abort();
    return 0;
}
