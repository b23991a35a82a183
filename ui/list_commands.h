// The rules of the main list's commands, over records, so they are tested
// without a window.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/window_runners.h"

struct _VOB_INFO;

// "Properties" after the wizard's OK: the first record's job goes to each
// other record, which keeps its own source and output files and gets its
// output name made again for its profile.
void CopyJobToRecord(const _VOB_INFO& first, _VOB_INFO& other);

// What a set-output command copies after the wizard's OK.
enum class SetOutputValue { FrameSize, FrameRate, SampleRate };
void CopySetOutputValue(SetOutputValue value, const _VOB_INFO& first, _VOB_INFO& other);
// The wizard's combo box each set-output command focuses.
const char* FocusComboOf(SetOutputValue value);

// The folder "Go to output folder ..." opens for an output path: the path
// up to its last separator ("/" itself for a file in the root), or
// `current_folder` for a bare file name.
std::string OutputFolderToOpen(const std::string& output_path, const std::string& current_folder);

// The batch's closing words: "Converting Done!" when every source
// completed, else a summary naming every source with its end, why a failed
// one failed, where the partial output of an incomplete or stopped one
// went, and where a complete one went when that is not the name its row
// had when the batch began.
struct BatchEntry {
    std::string name;
    ConversionResult result;
    std::string planned;  // the row's output name when the batch began
};
struct BatchReport {
    std::string text;
    std::string caption;
    unsigned type = 0;
};
BatchReport SummariseBatch(const std::vector<BatchEntry>& entries);

// The names a batch's summary gives its sources: for each path the
// shortest trailing part (whole folder and file names, "/" or "\") that no
// other path of the batch nor any of `others` (the list's rows outside the
// batch) ends with, so that title sets of the same name in different
// folders read differently -- "VTS_01_0.IFO: could not be opened" could
// stand for any row of that name; the whole path when none is shorter.
std::vector<std::string> BatchSourceNames(const std::vector<std::string>& paths,
                                          const std::vector<std::string>& others = {});
