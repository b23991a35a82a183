// The files a lumadra-dump command writes (every command but convert, which
// has its own run). Each is written under a private name beside its target
// and put in place only once the command has written it whole (the
// writer's steps, platform/output_files.h): nothing at the name is ever
// truncated or written through, and a command that fails leaves what was
// there as it was.
//
// A writable regular file at the name is replaced, as the tool always has:
// a developer runs a command onto the same name again and again. Anything
// else is refused before any work, with its reason and exit status 1: one
// of the command's inputs (by any spelling, through a hard or symbolic
// link, or a file of the source's DVD), a symbolic link, a folder, fifo or
// device, a read-only file, a missing folder, or a name given to two of the
// command's outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/source_protection.h"
#include "platform/output_files.h"

// One output being written: bytes go to the private file through a buffer;
// the first failure is kept and reported when the file is put in place.
class DumpOutputFile {
public:
    DumpOutputFile(int descriptor, std::string temporary, std::string target, bool replace);
    ~DumpOutputFile();  // removes the private file unless it was put in place
    DumpOutputFile(const DumpOutputFile&) = delete;
    DumpOutputFile& operator=(const DumpOutputFile&) = delete;

    // False once a write has failed (the system's errno in `error()`).
    bool write(const void* data, size_t size);
    bool put(uint8_t byte) { return write(&byte, 1); }

    // A name another writer that takes only names (the engine's raw AC-3
    // output) may open to write this file: the descriptor's, which leads to
    // this very file, where the private name could meanwhile lead anywhere
    // its folder's writers like.
    std::string descriptor_path() const;

    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temporary_; }
    bool replace() const { return replace_; }
    int error() const { return error_; }
    // Another writer of the file (`descriptor_path`) failed with `error`.
    void fail(int error)
    {
        if (!error_)
            error_ = error;
    }
    // Writes out what is buffered; false with `error()` set.
    bool finish();
    int descriptor() const { return descriptor_; }
    // Put in place, or an earlier file the writer could not put back waits
    // at the private name: it is no longer this file's to remove.
    void placed() { temporary_.clear(); }

private:
    bool flush();

    int descriptor_;
    std::string temporary_;
    std::string target_;
    bool replace_;
    int error_ = 0;
    std::vector<uint8_t> buffer_;
};

class DumpOutputs {
public:
    // `command` names the command in messages; `inputs` are the files it
    // reads, its source first (an IFO or a VOB protects its DVD folder).
    DumpOutputs(const char* command, const std::vector<std::string>& inputs);
    ~DumpOutputs();

    // Whether `target` may be written, judged now; prints the refusal and
    // returns false when not.
    bool allowed(const std::string& target) const;
    // A new output for `target`; null after a message when it is refused
    // or its private file cannot be made.
    DumpOutputFile* open(const std::string& target);
    // For an output the command writes only when named: no file and true
    // when `target` is empty; else `open`, false when it gave null.
    bool open_if_named(const std::string& target, DumpOutputFile** file);
    // Puts every opened output in place as one step (all or none), each
    // replacing only what it was judged free to replace when it was
    // opened; false after a message when one could not be written or
    // placed, or the command was stopped (then nothing is placed). A
    // failed step whose undo could not take an output off its name again
    // says that the name holds its new output.
    bool place();
    // `size` bytes put in place at `target` at once, as a file of its own
    // (a command that writes one file per unit); false after a message.
    bool write_whole(const std::string& target, const void* data, size_t size);

private:
    // Says `reason` on stderr, after the command's name; false.
    bool report_failure(const std::string& reason) const;
    // Why placing failed, then what the failure left (PlaceFailureText):
    // each name that holds its new output all the same, and where each
    // earlier file that could not be put back now is (those names are left
    // alone).
    static std::string placing_failed(const PlaceFailure& failure, int error);
    // `allowed`, and whether the target's file is to be replaced (a name
    // that was free must stay free, or placing the output fails).
    bool judged(const std::string& target, bool* replace) const;
    bool written(const DumpOutputFile& file) const;

    std::string command_;
    ProtectedFiles inputs_;
    std::vector<std::unique_ptr<DumpOutputFile>> files_;
};
