#include "ui/psp_video_list_model.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include "convert/psp_thumbnail.h"
#include "platform/owned_descriptor.h"
#include "platform/qt_long_text.h"
#include "ui/psp_video_files.h"

namespace {

// Row geometry: height, picture offset and the two text lines' offsets.
constexpr int kRowHeight = 40;
constexpr int kPictureOffset = 2;
constexpr int kTextLeft = 70;
constexpr int kNameTop = 2;
constexpr int kLengthTop = 22;
// The text a row asks room for: "Length: 00:00:00".
constexpr int kRowTextCharacters = 16;

QImage picture_image(const ThumbnailPicture& picture)
{
    return QImage(picture.rgb.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

void PspVideoListModel::set_rows(std::vector<PspVideoRow> rows)
{
    beginResetModel();
    rows_.clear();
    for (PspVideoRow& row : rows)
        rows_.push_back(std::make_unique<PspVideoRow>(std::move(row)));
    endResetModel();
}

int PspVideoListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PspVideoListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= rows_.size())
        return {};
    const PspVideoRow& video = *rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(FileNameOf(video.path));
    case Qt::DecorationRole:
        return video.picture;
    // A long name shows without its middle: the whole path is at hand.
    case Qt::ToolTipRole:
        return WrappedToolTip(QString::fromStdString(video.path));
    case kPspPathRole:
        return QString::fromStdString(video.path);
    case kPspDurationRole:
        return qlonglong(video.duration);
    default:
        return {};
    }
}

void PspVideoItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QRect rect = option.rect;
    painter->save();
    painter->fillRect(rect, selected ? option.palette.highlight() : option.palette.base());
    painter->drawImage(rect.topLeft() + QPoint(kPictureOffset, kPictureOffset),
                       index.data(Qt::DecorationRole).value<QImage>());
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    const int line = option.fontMetrics.height();
    const int width = std::max(0, rect.width() - kTextLeft);
    // A name too long for the row loses its middle, never its end.
    painter->drawText(QRect(rect.left() + kTextLeft, rect.top() + kNameTop, width, line),
                      Qt::AlignLeft | Qt::AlignTop,
                      option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, width));
    painter->drawText(QRect(rect.left() + kTextLeft, rect.top() + kLengthTop, width, line),
                      Qt::AlignLeft | Qt::AlignTop,
                      QString::fromStdString(PspDurationText(index.data(kPspDurationRole).toLongLong())));
    painter->restore();
}

// A row asks for the picture's width and a little text, not its name's: a
// long name is elided to the list's width and never scrolls it sideways.
QSize PspVideoItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {kTextLeft + option.fontMetrics.averageCharWidth() * kRowTextCharacters, kRowHeight};
}

QImage LoadPspThumbnail(const std::string& video, int width, int height)
{
    // Opened without waiting and read only when a regular file: a fifo at
    // the name (a shared folder, a player's stick) would hold the window
    // until some writer came.
    const OwnedDescriptor thumbnail(
        ::open(PspThumbnailPath(video).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    QFile file;
    if (!thumbnail.is_open() || ::fstat(thumbnail.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(thumbnail.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    // ".thm" is no suffix Qt knows: the format is named.
    QImageReader reader(&file, "JPEG");
    QImage image;
    if (!reader.read(&image))
        return {};
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

std::vector<PspVideoRow> ListFolderVideos(const std::string& folder)
{
    std::vector<PspVideoRow> rows;
    for (const std::string& path : FolderVideoPaths(folder)) {
        PspVideoRow row;
        row.path = path;
        ThumbnailPicture decoded;
        const bool has_picture = DecodeFirstFrame(path, kPspPictureWidth, kPspPictureHeight, &decoded, &row.duration);
        QImage thumbnail = LoadPspThumbnail(path, kPspPictureWidth, kPspPictureHeight);
        if (!thumbnail.isNull()) {
            row.picture = std::move(thumbnail);
        } else if (has_picture) {
            row.picture = picture_image(decoded);
        } else {
            row.picture = QImage(kPspPictureWidth, kPspPictureHeight, QImage::Format_RGB32);
            row.picture.fill(Qt::black);
            row.duration = 0;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
