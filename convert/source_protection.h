// The files a conversion's source protects: no output, thumbnail or log may
// be one of them, nor a new file that would join the source's DVD. Also
// the one rule that tells a DVD's file names apart from others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The files of a DVD's VIDEO_TS folder, by name in any letter case.
enum class DiscFile {
    None,           // not a DVD file name
    MenuInfo,       // VIDEO_TS.IFO
    MenuBackup,     // VIDEO_TS.BUP
    MenuVob,        // VIDEO_TS.VOB
    TitleSetInfo,   // VTS_nn_0.IFO
    TitleSetBackup, // VTS_nn_0.BUP
    TitleSetVob,    // VTS_nn_m.VOB, m from 0 to 9
};
DiscFile DiscFileOf(const std::string& file_name);

// True when the two names are the same letters in any case (ASCII), as
// discs and their copies spell them.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

class ProtectedFiles {
public:
    // True when `path` is one of the files: the same file on disk (through
    // a hard link, or a symbolic link to it), the link itself, or, for a
    // file that is gone, the same absolute name.
    bool contains(const std::string& path) const;
    // True when `path` is not there yet but would be taken for a file of
    // the source's DVD: a DVD file name in one of its VIDEO_TS folders
    // (a new VTS_01_2.VOB becomes part of the title set the next time it
    // is opened).
    bool would_join_disc(const std::string& path) const;

private:
    friend ProtectedFiles ProtectedFilesOf(const std::string&, const std::vector<std::string>&);
    struct FileId {
        uint64_t device;
        uint64_t inode;
    };
    static bool known(const FileId& id, const std::vector<FileId>& ids);
    std::vector<std::string> absolute_;  // lexically normal, for files that are gone
    std::vector<FileId> ids_;            // of each file and of each link on the way
    std::vector<FileId> disc_folders_;   // the VIDEO_TS folders whose files are protected
};

// Everything `source` and `also_read` (the files the window read: the VOB
// parts) protect. A file of a DVD folder (any DiscFileOf name) protects
// every such file of its folder, every title set's; any other file
// protects itself. A file reached through a symbolic link protects the
// real file too, and the DVD folder the real file lies in.
ProtectedFiles ProtectedFilesOf(const std::string& source, const std::vector<std::string>& also_read = {});
