// The videos of one side of the PSP transfer window: path, list picture and
// duration per row, and the delegate that draws a row as the picture, the
// file name and the duration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QImage>
#include <QStyledItemDelegate>

struct PspVideoRow {
    std::string path;
    QImage picture;        // kPspPictureWidth x kPspPictureHeight
    int64_t duration = 0;  // whole seconds; 0 when unknown
};

// Size of a list picture, and of the thumbnails made for the player.
inline constexpr int kPspPictureWidth = 64;
inline constexpr int kPspPictureHeight = 36;
inline constexpr int kPspThumbnailWidth = 160;
inline constexpr int kPspThumbnailHeight = 120;

// Data roles beyond Qt's: the row's path and duration.
enum PspVideoRole { kPspPathRole = Qt::UserRole, kPspDurationRole };

class PspVideoListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void set_rows(std::vector<PspVideoRow> rows);
    const PspVideoRow& row(int index) const { return *rows_[size_t(index)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the file name; decoration: the picture; tool tip: the whole
    // path, wrapped to fit the screen; plus the roles above.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<std::unique_ptr<PspVideoRow>> rows_;
};

class PspVideoItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The ".thm" beside a video loaded and stretched to width x height; a null
// image when there is none or it is not a JPEG.
QImage LoadPspThumbnail(const std::string& video, int width, int height);

// The rows of the videos of `folder` (FolderVideoPaths): the first key
// picture and the duration of each, its ".thm" in place of the picture when
// it has one, black and no duration when it has neither.
std::vector<PspVideoRow> ListFolderVideos(const std::string& folder);
