// Texts the main window and the small dialogs show, in one place so that
// tests compare against the same table. "&&" in a menu caption is a single
// "&" on screen.
#pragma once

namespace ui_text {

inline constexpr const char* kProductTitle = "Lumadra";
inline constexpr const char* kOrganisation = "Vexaware";

// Menus of the main window.
inline constexpr const char* kMenuFile = "File";
inline constexpr const char* kMenuOption = "Option";
inline constexpr const char* kMenuTools = "Tools";
inline constexpr const char* kMenuHelp = "Help";
inline constexpr const char* kOpen = "Open ...";
inline constexpr const char* kOpenDvdRoot = "Open DVD Root";
inline constexpr const char* kExit = "Exit";
inline constexpr const char* kChangeSkin = "Change Skin ...";
inline constexpr const char* kChooseOutputFilename = "Choose output filename";
inline constexpr const char* kChooseOutputProfile = "Choose output profile";
inline constexpr const char* kChooseAudioLanguage = "Choose Audio Language";
inline constexpr const char* kChooseSubtitle = "Choose Subtitle";
inline constexpr const char* kChooseFrameRate = "Choose output frame rate";
inline constexpr const char* kChooseSplitMode = "Choose Split mode";
inline constexpr const char* kChooseConvertRatio = "Choose Convert Ratio";
inline constexpr const char* kSetFrameSize = "Set output frame size ...";
inline constexpr const char* kSetFrameRate = "Set output frame rate ...";
inline constexpr const char* kSetSampleRate = "Set output audiso smaples rate ...";
inline constexpr const char* kProperties = "Properties";
inline constexpr const char* kChooseDefaultOutputDirectory = "Choose default output directory ...";
inline constexpr const char* kViewCodecLogs = "View Codec Logs ...";
inline constexpr const char* kPspVideoTransfer = "PSP Video Transfer";
inline constexpr const char* kHelp = "Help";
inline constexpr const char* kSupport = "Support";
inline constexpr const char* kHome = "Home";
inline constexpr const char* kAbout = "About";
// Popup menu of the source list.
inline constexpr const char* kAddFile = "Add File ...";
inline constexpr const char* kDeleteSelectedItem = "Delete selected item";
inline constexpr const char* kGoToOutputFolder = "Go to output folder ...";
inline constexpr const char* kClipAndConvertVideo = "Clip && Convert Video ...";
inline constexpr const char* kConvertAllCheckedVideoItem = "Convert All Checked Video Item";
inline constexpr const char* kBurnVcd = "Burn VCD!";
// Hidden group entries.
inline constexpr const char* kFrameRateEntries[] = {"23.976 (NTSC)", "24.0", "25.0  (PAL)", "29.97 (NTSC)", "30.0"};
inline constexpr const char* kSplitModeEntries[] = {"Infinite", "74Min VCD", "80Min VCD", "74Min ISO Data CD",
                                                    "80Min ISO Data CD"};
inline constexpr const char* kConvertRatioEntries[] = {"None (Letter Box 4/3)", "Medium (4/3)", "Pan Scan (4/3)",
                                                       "Full (16/9 or 4/3 input)"};
// Tool-bar hints.
inline constexpr const char* kHintOpenFiles = "Open DVD Video Files ...";
inline constexpr const char* kHintOpenDisc = "Open DVD Disc ...";
inline constexpr const char* kHintClipConvert = "Clip && Convert";
inline constexpr const char* kHintConvertAll = "Convert All Checked  DVD Video";
// Window parts.
inline constexpr const char* kOutputProfilesLabel = "Output Profiles:";
inline constexpr const char* kColumns[] = {"DVD File name", "Target", "Duration", "Destination File name"};
inline constexpr int kColumnWidths[] = {150, 110, 100, 150};
inline constexpr const char* kGaugeFormat = "Scan... %p%";
inline constexpr const char* kProfileEntryFormat = "%s (*.%s)";
inline constexpr const char* kOpenFilter = "IFO file(*.ifo)|*.ifo|VOB file(*.vob)|*.vob|*.*|*.*";
inline constexpr const char* kSaveFilter = "All Files(*.*)|*.*";
inline constexpr const char* kSelectFolder = "Select folder";
inline constexpr const char* kMyVideos = "My Videos";
// Boxes.
inline constexpr const char* kFailedToLoadLanguage = "Failed to load language!";
inline constexpr const char* kCaptionError = "ERROR";
inline constexpr const char* kCaptionWarning = "WARNING";
inline constexpr const char* kCaptionInformation = "Information";
inline constexpr const char* kConvertingDone = "Converting Done!";
inline constexpr const char* kNoSelectedItemToClip =
    "There is no selected DVD video item to clip and convert! Please select DVD video item!";
// The batch's summary when not every source completed: this line, then one
// line "name: outcome (why)" per checked source, in list order; the name is
// as much of the source's path as tells it from the batch's others.
inline constexpr const char* kBatchNotAllConverted = "Not every source was converted:";
inline constexpr const char* kOutcomeComplete = "complete";
inline constexpr const char* kOutcomeIncomplete = "incomplete";
inline constexpr const char* kOutcomeFailed = "failed";
inline constexpr const char* kOutcomeNotOpened = "could not be opened";
inline constexpr const char* kOutcomeStopped = "stopped";
inline constexpr const char* kOutcomeSkipped = "skipped";
inline constexpr const char* kOutcomeNotRun = "not run";
// After "incomplete" or "stopped": where the partial output went.
// Argument: the file.
inline constexpr const char* kKeptAsFormat = "kept as \"%s\"";
// A complete output that is not where its row said when the batch began.
inline constexpr const char* kSavedAsFormat = "saved as \"%s\"";
inline constexpr const char* kCodecLogsCaption = "Codec Logs";
// Stream menus.
inline constexpr const char* kNoSubtitle = "None";
// Help: the page next to the program, the support address, the home page.
inline constexpr const char* kHelpFile = "Lumadra.html";
inline constexpr const char* kSupportMail = "mailto:support@vexaware.example?subject=Lumadra%20support";
inline constexpr const char* kHomePage = "https://vexaware.example/lumadra";
// The stored output folder is gone and cannot be made again: where output
// goes instead. Arguments: the stored folder, the folder used.
inline constexpr const char* kOutputFolderReplaced =
    "The output folder \"%s\" does not exist and cannot be created. Output files go to \"%s\".";
// The folder that takes over from an output folder that cannot be made.
inline constexpr const char* kFallbackFolderName = "Lumadra";
// Rectangle dialog.
inline constexpr const char* kSetRectangle = "Set Rectangle";
inline constexpr const char* kTop = "Top:";
inline constexpr const char* kLeft = "Left:";
inline constexpr const char* kRight = "Right:";
inline constexpr const char* kBottom = "Bottom:";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Cancel";
// Skin chooser.
inline constexpr const char* kSelectSkin = "Select Skin ...";
inline constexpr const char* kSkinList = "Skin List:";
inline constexpr const char* kClose = "Close";
// About box.
inline constexpr const char* kAboutCaption = "About Lumadra";
inline constexpr const char* kAboutText = "DVD-Video and MPEG converter";
inline constexpr const char* kAboutCopyright = "Copyright (C) Vexaware";

// Commands that would otherwise do nothing visible. "%s": the folder, file
// or address that could not be opened, or the file that was not added.
inline constexpr const char* kCannotOpen = "Could not open \"%s\".";
inline constexpr const char* kNoMpegVideo = "No MPEG video was found in \"%s\"; it was not added.";
// File > Open DVD Root when no drive holds a disc with title sets.
inline constexpr const char* kNoDiscFound = "No DVD was found in any drive.";
// Rectangle dialog's opener beside the pad and crop edits.
inline constexpr const char* kRectangleOpener = "...";

}  // namespace ui_text
