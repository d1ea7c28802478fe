// SPDX-License-Identifier: MIT
// The genlog command: its arguments, how N lines are split over K files and how they are named,
// and the buffered writing of the files. Messages are Spanish, as everything the tool prints.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/genlog/LogFormat.h"

namespace morvax::genlog {

inline constexpr std::string_view kUsage =
    "Uso: genlog --lines N --seed S --output FICHERO [--files K]\n"
    "            [--format classic|precise|iso|short-iso|rfc5424]\n"
    "            [--program sendmail|sm-mta|mixed]";
inline constexpr unsigned kMaxFiles = 1000;

struct Options {
    std::uint64_t lines = 0;
    std::uint64_t seed = 0;
    std::string output;
    unsigned files = 1;
    LogFormat format = LogFormat::Classic;
    LogProgram program = LogProgram::Sendmail;
};

enum class ArgumentsStatus { Ok, Help, Error };

struct ParsedArguments {
    ArgumentsStatus status = ArgumentsStatus::Error;
    Options options;      // meaningful with Ok
    std::string message;  // the Spanish error with Error
};

// Reads "--lines N --seed S --output FILE [--files K] [--format F] [--program P]" in any order
// ("--lines=N" also works); "-h"/"--help" asks for the usage text. Never throws.
[[nodiscard]] ParsedArguments ParseArguments(std::span<const std::string_view> arguments);

// Lines that file `index` (from 0) of `files` receives: the N lines split as evenly as possible,
// the earlier files taking the remainder.
[[nodiscard]] std::uint64_t LinesInFile(std::uint64_t lines, unsigned files, unsigned index);

// One file: `output` itself. K files: output.1 ... output.K in time order, so output.1 holds
// the oldest lines (unlike logrotate, whose .1 is the newest rotated file).
[[nodiscard]] std::string OutputFileName(const std::string& output, unsigned files, unsigned index);

// The whole log in memory, one string per file, exactly as WriteLogFiles writes it.
[[nodiscard]] std::vector<std::string> GenerateLog(const Options& options);

// Writes the files. Returns an empty text on success, otherwise the Spanish message naming the
// file that could not be created or written (files written before it are left in place).
[[nodiscard]] std::string WriteLogFiles(const Options& options);

}  // namespace morvax::genlog
