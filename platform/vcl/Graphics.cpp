/*
 * Implements the bitmap on a QImage that each TBitmap owns; copies and assignments copy that image
 * into their own. LoadFromFile and LoadFromResourceName both pass through Load, which reads the
 * file with QImageReader and throws EFOpenError naming the given path along with the reader's
 * reason. Load converts every picture to Format_ARGB32, so ScanLine rows keep four bytes per pixel
 * whatever the file held.
 */
#include "platform/vcl/Graphics.h"

#include <bit>

#include <QImage>
#include <QImageReader>

#include "platform/vcl/Controls.h"

namespace {

QImage Load(const QString& path, const std::string& shown)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) throw EFOpenError("Cannot open file \"" + shown + "\". " + reader.errorString().toStdString());
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}
TBitmap::TBitmap(const TBitmap& other) : image_(std::make_unique<QImage>(*other.image_)) {}
TBitmap& TBitmap::operator=(const TBitmap& other)
{
    // Assigns into the existing QImage rather than replacing image_, so the pointer never changes.
    if (this != &other) *image_ = *other.image_;
    return *this;
}
TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return image_->width(); }
int TBitmap::Height() const { return image_->height(); }
bool TBitmap::Empty() const { return image_->isNull(); }

void TBitmap::SetSize(int width, int height)
{
    *image_ = QImage(width, height, QImage::Format_ARGB32);
    image_->fill(Qt::transparent);
}

// Format_ARGB32 keeps each pixel as one 32-bit value 0xAARRGGBB, which on a little-endian machine
// is the byte order blue, green, red, alpha.
static_assert(std::endian::native == std::endian::little, "rows are read as blue, green, red, alpha bytes");
uint8_t* TBitmap::ScanLine(int y) { return image_->scanLine(y); }
const uint8_t* TBitmap::ScanLine(int y) const { return image_->constScanLine(y); }

void TBitmap::LoadFromFile(const std::string& path) { *image_ = Load(QString::fromStdString(path), path); }

void TBitmap::LoadFromResourceName(const std::string& name)
{
    *image_ = Load(":/" + QString::fromStdString(name), name);
}
