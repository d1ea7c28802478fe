// SPDX-License-Identifier: MIT
// Argument reading, the split of the line stream over files, and buffered file output for genlog.
#include "tools/genlog/LogFiles.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "tools/genlog/LogGenerator.h"

namespace morvax::genlog {

namespace {

// Only a whole unsigned decimal passes. "", "-1", "12x" and values beyond 64 bits give nullopt;
// the last because from_chars reports them out of range.
std::optional<std::uint64_t> ReadNumber(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

template <class T, std::size_t N>
std::optional<T> ReadName(const std::array<Named<T>, N>& names, std::string_view text) {
    for (const Named<T>& named : names) {
        if (named.name == text) {
            return named.value;
        }
    }
    return std::nullopt;
}

ParsedArguments Failure(std::string message) {
    ParsedArguments parsed;
    parsed.status = ArgumentsStatus::Error;
    parsed.message = std::move(message);
    return parsed;
}

// Lets File close its stream on every early return.
struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Lines are collected in memory and handed to the file in large blocks; a million-line log
// is written in a few hundred writes.
constexpr std::size_t kBlock = 1 << 20;

}  // namespace

// Takes "--name value" and "--name=value". Help is returned as soon as "-h" or "--help" is
// reached, but an error in an earlier argument is returned first.
ParsedArguments ParseArguments(std::span<const std::string_view> arguments) {
    std::optional<std::uint64_t> lines;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> output;
    std::optional<std::uint64_t> files;
    std::optional<LogFormat> format;
    std::optional<LogProgram> program;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        if (name == "-h" || name == "--help") {
            ParsedArguments parsed;
            parsed.status = ArgumentsStatus::Help;
            return parsed;
        }
        std::optional<std::string_view> value;
        // Splits at the first '=', so "--output=a=b" gives the value "a=b".
        if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const bool known = name == "--lines" || name == "--seed" || name == "--output" ||
                           name == "--files" || name == "--format" || name == "--program";
        if (!known) {
            return Failure("genlog: opción desconocida «" + std::string(arguments[i]) + "»");
        }
        if (!value) {
            if (i + 1 == arguments.size()) {
                return Failure("genlog: falta el valor de " + std::string(name));
            }
            // The next argument is taken as the value even when it starts with "--".
            value = arguments[++i];
        }
        const auto twice = [&] {
            return Failure("genlog: " + std::string(name) + " aparece dos veces");
        };
        const auto invalid = [&] {
            return Failure("genlog: valor no válido para " + std::string(name) + ": «" +
                           std::string(*value) + "»");
        };
        if (name == "--output") {
            if (output) {
                return twice();
            }
            if (value->empty()) {
                return invalid();
            }
            output = std::string(*value);
            continue;
        }
        // The named values: once each, and one of their names.
        const auto readNamed = [&](auto& target,
                                   const auto& names) -> std::optional<ParsedArguments> {
            if (target) {
                return twice();
            }
            target = ReadName(names, *value);
            return target ? std::nullopt : std::optional<ParsedArguments>(invalid());
        };
        if (name == "--format" || name == "--program") {
            if (auto failure = name == "--format" ? readNamed(format, kLogFormats)
                                                  : readNamed(program, kLogPrograms)) {
                return *failure;
            }
            continue;
        }
        // The names left are the numeric ones; each may appear once.
        std::optional<std::uint64_t>& target = name == "--lines"  ? lines
                                               : name == "--seed" ? seed
                                                                  : files;
        if (target) {
            return twice();
        }
        target = ReadNumber(*value);
        if (!target || (name == "--files" && (*target < 1 || *target > kMaxFiles))) {
            return invalid();
        }
    }
    if (!lines) {
        return Failure("genlog: falta --lines");
    }
    if (!seed) {
        return Failure("genlog: falta --seed");
    }
    if (!output) {
        return Failure("genlog: falta --output");
    }
    ParsedArguments parsed;
    parsed.status = ArgumentsStatus::Ok;
    parsed.options.lines = *lines;
    parsed.options.seed = *seed;
    parsed.options.output = std::move(*output);
    // The range check above keeps the count within kMaxFiles before it is narrowed to unsigned.
    parsed.options.files = files ? static_cast<unsigned>(*files) : 1;
    parsed.options.format = format.value_or(LogFormat::Classic);
    parsed.options.program = program.value_or(LogProgram::Sendmail);
    return parsed;
}

// Spreads lines as evenly as possible, the first files taking one each of the remainder: 10 lines
// over 3 files give 4, 3 and 3.
std::uint64_t LinesInFile(std::uint64_t lines, unsigned files, unsigned index) {
    return lines / files + (index < lines % files ? 1 : 0);
}

// One file keeps the given name; several get 1-based suffixes, such as out.1 and out.2.
std::string OutputFileName(const std::string& output, unsigned files, unsigned index) {
    if (files == 1) {
        return output;
    }
    return output + '.' + std::to_string(index + 1);
}

std::vector<std::string> GenerateLog(const Options& options) {
    // One generator runs across all files, so file f continues the stream where f − 1 stopped. The
    // contents match what WriteLogFiles writes for the same options.
    LogGenerator generator(options.seed, {options.format, options.program});
    std::vector<std::string> contents(options.files);
    for (unsigned f = 0; f < options.files; ++f) {
        for (std::uint64_t n = LinesInFile(options.lines, options.files, f); n > 0; --n) {
            generator.AppendLine(contents[f]);
        }
    }
    return contents;
}

std::string WriteLogFiles(const Options& options) {
    LogGenerator generator(options.seed, {options.format, options.program});
    std::string block;
    // Headroom past kBlock for the line that pushes the block over the limit.
    block.reserve(kBlock + 4096);
    for (unsigned f = 0; f < options.files; ++f) {
        const std::string name = OutputFileName(options.output, options.files, f);
        File file(std::fopen(name.c_str(), "wb"));
        if (!file) {
            return "genlog: no se puede crear el fichero «" + name + "»";
        }
        bool written = true;
        for (std::uint64_t n = LinesInFile(options.lines, options.files, f); n > 0; --n) {
            generator.AppendLine(block);
            // Each write is at least kBlock bytes, except the last one of a file.
            if (block.size() >= kBlock) {
                // After a failed write, `written` stays false and later writes are skipped, while
                // generation goes on.
                written = written &&
                          std::fwrite(block.data(), 1, block.size(), file.get()) == block.size();
                block.clear();
            }
        }
        // Writes the file's last partial block, then clears it so the next file starts empty.
        written = written && std::fwrite(block.data(), 1, block.size(), file.get()) == block.size();
        block.clear();
        // fclose flushes; a full disk may show only there.
        written = std::fclose(file.release()) == 0 && written;
        if (!written) {
            return "genlog: error al escribir el fichero «" + name + "»";
        }
    }
    // An empty message means every file was written.
    return {};
}

}  // namespace morvax::genlog
