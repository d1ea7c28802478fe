// SPDX-License-Identifier: MIT
// The recording engine's exports: plain functions over one global record, as a real engine's
// exports are plain functions over the engine's state.
#include "RecordingEngine.h"

#include <algorithm>
#include <cstring>

namespace morvax::testing {

namespace {

// The single record behind every export: the test's script, each call in order, and the number the
// next granted subreport open returns.
struct Record {
    EngineScript script;
    std::vector<EngineCall> calls;
    std::int16_t nextSubreport = 0;
};

Record& State() {
    // A function-local static, so the plain exports and every RecordingEngine share it;
    // constructing a second engine wipes the first's calls.
    static Record record;
    return record;
}

template <typename Block>
std::vector<std::uint8_t> Bytes(const Block* block) {
    // A null block is recorded as no bytes; otherwise the struct's raw bytes are copied, so a test
    // can check what the viewer passed.
    if (block == nullptr) {
        return {};
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(block);
    return {p, p + sizeof(Block)};
}

void Add(int ordinal, std::vector<std::int64_t> args, std::string text = {},
         std::vector<std::uint8_t> block = {}) {
    // The ordinal stored is the one kExports files the function under, so Ordinals() lists calls
    // in the order the viewer made them.
    State().calls.push_back({ordinal, std::move(args), std::move(text), std::move(block)});
}

std::int16_t OpenEngine() {
    Add(6, {});
    return State().script.openEngineResult;
}
void CloseEngine() {
    Add(7, {});
}
std::int16_t OpenJob(const char* path) {
    Add(9, {}, path);
    return State().script.firstJob;
}
std::int16_t CloseJob(std::int16_t job) {
    Add(10, {job});
    return 1;
}
std::int16_t StartJob(std::int16_t job, std::int16_t wait) {
    Add(11, {job, wait});
    return State().script.startResult;
}
std::int16_t OutputToWindow(std::int16_t job, const char* title, std::int32_t left,
                            std::int32_t top, std::int32_t width, std::int32_t height,
                            std::uint32_t style, std::uintptr_t parent) {
    Add(17, {job, left, top, width, height, style, static_cast<std::int64_t>(parent)}, title);
    return 1;
}
std::int16_t SetTableLogOn(std::int16_t job, std::int16_t table, const MpeTableLogOn* block,
                           std::int16_t propagate) {
    Add(58, {job, table, propagate}, {}, Bytes(block));
    return 1;
}
std::int16_t SetTableLocation(std::int16_t job, std::int16_t table, const MpeTableLocation* block) {
    Add(60, {job, table}, {}, Bytes(block));
    return 1;
}
std::int16_t ShowWindow(std::int16_t job, std::int16_t activate) {
    Add(98, {job, activate});
    return 1;
}
std::int16_t CountSubreports(std::int16_t job, std::int16_t scope) {
    Add(1000, {job, scope});
    return State().script.subreportCount;
}
std::int32_t SubreportHandle(std::int16_t job, std::int16_t scope, std::int16_t index) {
    Add(1001, {job, scope, index});
    // The handle is 0x1000 plus the index, which DescribeSubreport subtracts again to find the
    // scripted name.
    return 0x1000 + index;
}
std::int16_t DescribeSubreport(std::int16_t job, std::int32_t handle, MpeSubreportInfo* info) {
    // The block is recorded before it is filled, so the call shows what the viewer passed in, not
    // the answer.
    Add(1002, {job, handle}, {}, Bytes(info));
    auto index = static_cast<std::size_t>(handle - 0x1000);
    const auto& names = State().script.subreportNames;
    // A handle below 0x1000 wraps to a huge unsigned index and fails the bound, as does an index
    // past the scripted names; the block is then left as given.
    if (info != nullptr && index < names.size()) {
        std::strncpy(info->name, names[index].c_str(), sizeof info->name - 1);
        info->placement = 5;  // garbage the viewer must not read
        info->tableCount = 9;
    }
    return 1;
}
std::int16_t OpenSubreport(std::int16_t job, const char* name) {
    Add(1004, {job}, name);
    const auto& refused = State().script.refusedSubreports;
    // A refused name returns 0 without using up a number; others get nextSubreport, so with
    // firstSubreportJob 3 the granted opens return 3, 4, 5.
    if (std::find(refused.begin(), refused.end(), name) != refused.end()) {
        return 0;
    }
    return State().nextSubreport++;
}
std::int16_t CloseSubreport(std::int16_t job) {
    Add(1005, {job});
    return 1;
}
std::int16_t SetWindowOptions(std::int16_t job, const MpeWindowOptions* block) {
    Add(1133, {job}, {}, Bytes(block));
    return 1;
}

template <typename Signature>
MpeFunction Export(Signature function) {
    // The explicit Signature makes the compiler check each function against its typedef before the
    // cast erases the type.
    return reinterpret_cast<MpeFunction>(function);
}

// Each entry pairs an ordinal with the function that records that same ordinal.
const MpeExport kExports[] = {
    {6, Export<MpeOpenEngineFn>(&OpenEngine)},
    {7, Export<MpeCloseEngineFn>(&CloseEngine)},
    {9, Export<MpeOpenJobFn>(&OpenJob)},
    {10, Export<MpeCloseJobFn>(&CloseJob)},
    {11, Export<MpeStartJobFn>(&StartJob)},
    {17, Export<MpeOutputToWindowFn>(&OutputToWindow)},
    {58, Export<MpeSetTableLogOnFn>(&SetTableLogOn)},
    {60, Export<MpeSetTableLocationFn>(&SetTableLocation)},
    {98, Export<MpeShowWindowFn>(&ShowWindow)},
    {1000, Export<MpeCountSubreportsFn>(&CountSubreports)},
    {1001, Export<MpeSubreportHandleFn>(&SubreportHandle)},
    {1002, Export<MpeDescribeSubreportFn>(&DescribeSubreport)},
    {1004, Export<MpeOpenSubreportFn>(&OpenSubreport)},
    {1005, Export<MpeCloseSubreportFn>(&CloseSubreport)},
    {1133, Export<MpeSetWindowOptionsFn>(&SetWindowOptions)},
};

}  // namespace

RecordingEngine::RecordingEngine(EngineScript script) {
    // Resetting first drops the calls and subreport count of any earlier engine; firstSubreportJob
    // is read from the parameter before the script is moved into the record.
    State() = Record{};
    State().nextSubreport = script.firstSubreportJob;
    State().script = std::move(script);
}

RecordingEngine::~RecordingEngine() {
    // Clearing on destruction leaves no calls or script behind for the next test's engine.
    State() = Record{};
}

std::span<const MpeExport> RecordingEngine::Exports() const {
    // A span over the static table, valid for the whole program.
    return kExports;
}

const std::vector<EngineCall>& RecordingEngine::Calls() const {
    return State().calls;
}

std::vector<int> RecordingEngine::Ordinals() const {
    return OrdinalsOf(State().calls);
}

void RecordingEngine::ClearCalls() {
    // Only the calls go; the script and the next subreport number stay.
    State().calls.clear();
}

std::vector<int> OrdinalsOf(const std::vector<EngineCall>& calls) {
    // Keeps only each call's ordinal, for comparing with an expected sequence.
    std::vector<int> ordinals;
    for (const EngineCall& call : calls) {
        ordinals.push_back(call.ordinal);
    }
    return ordinals;
}

}  // namespace morvax::testing
