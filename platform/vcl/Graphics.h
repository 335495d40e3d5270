#pragma once
// Pictures in memory, as the class library's bitmaps with 32 bits per pixel: each row holds Width
// pixels of four bytes, blue, green, red and alpha (255 where the picture is opaque).
#include <cstdint>
#include <memory>
#include <string>

class QImage;

class TBitmap {
public:
    TBitmap();
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    ~TBitmap();

    int Width() const;
    int Height() const;
    bool Empty() const;
    // A new picture of this size, transparent black.
    void SetSize(int width, int height);
    void Assign(const TBitmap& other) { *this = other; }

    // The bytes of row y (Width * 4 of them).
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;

    // Throws EFOpenError when the file is missing or not a picture.
    void LoadFromFile(const std::string& path);
    // A picture compiled into the program under this name; throws EFOpenError when there is none.
    void LoadFromResourceName(const std::string& name);

    // For the widget layer.
    const QImage& Image() const { return *image_; }

private:
    std::unique_ptr<QImage> image_;
};
