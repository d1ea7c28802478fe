// SPDX-License-Identifier: MIT
// A print engine that records every call made through its export table, with the bytes of
// each block as they were at the call, and answers as a test sets it up.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "printengine/EngineApi.h"

namespace morvax::testing {

struct EngineCall {
    int ordinal = 0;
    std::vector<std::int64_t> args;   // integer arguments in order (pointers left out)
    std::string text;                 // the text argument, if any
    std::vector<std::uint8_t> block;  // the block argument's bytes, if any

    friend bool operator==(const EngineCall&, const EngineCall&) = default;
};

struct EngineScript {
    std::int16_t openEngineResult = 1;
    std::int16_t firstJob = 7;        // answer of ordinal 9; 0 refuses
    std::int16_t subreportCount = 0;  // answer of ordinal 1000
    std::vector<std::string> subreportNames;
    std::int16_t firstSubreportJob = 20;         // answers of ordinal 1004, counting up
    std::vector<std::string> refusedSubreports;  // names that ordinal 1004 refuses
    std::int16_t startResult = 1;                // answer of ordinal 11
};

class RecordingEngine {
  public:
    // Resets the record and the script; one engine at a time.
    explicit RecordingEngine(EngineScript script = {});
    ~RecordingEngine();

    [[nodiscard]] std::span<const MpeExport> Exports() const;
    [[nodiscard]] const std::vector<EngineCall>& Calls() const;
    // Only the ordinals, in call order.
    [[nodiscard]] std::vector<int> Ordinals() const;
    void ClearCalls();
};

// The calls' ordinals from `calls`, for compact expectations.
std::vector<int> OrdinalsOf(const std::vector<EngineCall>& calls);

}  // namespace morvax::testing
