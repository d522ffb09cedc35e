// The developer's program-information and image dumps.
#include "framework/app/LumoAppBase.h"

#include "framework/base/util/FileUtils.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/media/DSoundManager.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ImageWriters.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <ctime>

namespace Lumo
{
namespace
{
// Edge length in pixels of each thumbnail, used both for sampling and for the IMG size in the
// page.
constexpr int kThumbSize = 64;

// Texture pixel format codes and their names, in the order the reports list them.
struct TextureFormat
{
    int mCode;
    const char* mName;
};
// DumpProgramInfo's per-format arrays have four slots, matched to this table by index, so its
// order and count must stay in step with them.
constexpr TextureFormat kTextureFormats[] = {{1, "A8R8G8B8"}, {2, "A4R4G4B4"}, {4, "R5G6B5"}, {8, "Palette8"}};

// An image's textures, as the 3D renderer keeps them: the memory they take and their pixel format
// code.
struct TextureFigures
{
    int mBytes = 0;
    int mFormat = 0;
};

// An image with no texture data gives zero bytes and format 0.
TextureFigures GetTextureFigures(const MemoryImage& image)
{
    TextureFigures figures;
    if (image.mTextureData != nullptr)
    {
        figures.mBytes = image.mTextureData->mTextureMemory;
        figures.mFormat = image.mTextureData->mPixelFormat;
    }
    return figures;
}

// How the 3D tester judged this machine; without a tester, "Unsupported".
const char* ThreeDVerdict(LumoAppBase& app)
{
    // A clean test gives "Recommended"; a pass that left a warning gives "Supported".
    if (app.D3DTestClean())
        return "Recommended";
    return app.D3DTestPassed() ? "Supported" : "Unsupported";
}

// The bytes each form of an image takes; 0 for a form it does not have.
struct ImageBytes
{
    int64_t mBits = 0;
    int64_t mPalette = 0;
    int64_t mSurface = 0;
    int64_t mTexture = 0;
    int64_t mNativeAlpha = 0;
    int64_t mRLAlpha = 0;
    int64_t mRLAdditive = 0;
    // A format code rather than a byte count, so Total and += both leave it out.
    int mTextureFormat = 0;

    int64_t Total() const { return mBits + mPalette + mSurface + mTexture + mNativeAlpha + mRLAlpha + mRLAdditive; }
    ImageBytes& operator+=(const ImageBytes& other)
    {
        mBits += other.mBits;
        mPalette += other.mPalette;
        mSurface += other.mSurface;
        mTexture += other.mTexture;
        mNativeAlpha += other.mNativeAlpha;
        mRLAlpha += other.mRLAlpha;
        mRLAdditive += other.mRLAdditive;
        return *this;
    }
};

// Only a DDImage can carry a surface; any other MemoryImage counts as having none.
bool HasSurface(MemoryImage* image)
{
    const DDImage* ddImage = dynamic_cast<const DDImage*>(image);
    return ddImage && ddImage->mSurface;
}

// Byte counts are estimates from the image size, except the texture, whose figure comes from the
// renderer. For 100 x 50 (5000 pixels): mBits 20000; palette 5000 + 1024 = 6024; native alpha 1024
// when palettized, else 20000; each run-length form 5000. The pixel count is taken in 64 bits so
// width times height cannot overflow int.
ImageBytes MeasureImage(MemoryImage* image)
{
    const int64_t pixels = static_cast<int64_t>(image->mWidth) * image->mHeight;
    ImageBytes bytes;
    if (image->mBits)
        bytes.mBits = pixels * 4;
    if (image->mPalette)
        bytes.mPalette = pixels + 1024;
    if (HasSurface(image))
        bytes.mSurface = pixels * 4;
    if (image->mTextureData)
    {
        const TextureFigures texture = GetTextureFigures(*image);
        bytes.mTexture = texture.mBytes;
        bytes.mTextureFormat = texture.mFormat;
    }
    if (image->mNativeAlpha)
        bytes.mNativeAlpha = image->mPalette ? 1024 : pixels * 4;
    if (image->mRLAlpha)
        bytes.mRLAlpha = pixels;
    if (image->mRLAdditive)
        bytes.mRLAdditive = pixels;
    return bytes;
}

std::string Commas(int64_t value)
{
    return CommaSeparate(static_cast<int>(value));
}

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    return std::asctime(std::localtime(&now));  // ends in a line feed
}

// The page, one line at a time, each written through at once; it replaces the last page when it
// is complete. A page that could not be made takes nothing.
class DumpPage
{
public:
    explicit DumpPage(const std::string& path) { mFile.Open(path); }
    // The page is committed only when it goes out of scope; in DumpImages it is declared after the
    // lock, so it is destroyed first and commits while the lock is still held.
    ~DumpPage() { mFile.Commit(); }
    DumpPage(const DumpPage&) = delete;
    DumpPage& operator=(const DumpPage&) = delete;

    void Write(const std::string& text) { mFile.Write(text.data(), text.size()); }
    void Line(const std::string& text) { Write(text + "\n"); }

private:
    Platform::AtomicFile mFile;
};

// An absent form still gets a blank cell, which keeps every row's columns lined up.
std::string ByteCell(const char* label, int64_t bytes, bool present)
{
    return present ? std::string("<TD>") + label + "<BR>" + Commas(bytes) + "</TD>" : "<TD>&nbsp;</TD>";
}

std::string FlagCell(const char* label, bool set)
{
    return std::string("<TD>") + (set ? label : "&nbsp;") + "</TD>";
}

// An unknown code gives an empty name.
const char* TextureFormatName(int code)
{
    for (const TextureFormat& format : kTextureFormats)
    {
        if (format.mCode == code)
            return format.mName;
    }
    return "";
}

// The image's PNG and its 64 x 64 thumbnail, sampled at the centres of 64 equal spans.
void WriteImageFiles(MemoryImage* image, const std::string& pngPath, const std::string& jpegPath)
{
    // Pixels are read from a copy, not from the listed image; if the copy yields no bits, neither
    // file is written.
    const int width = image->mWidth, height = image->mHeight;
    MemoryImage copy(*image);
    uint32_t* bits = copy.GetBits();
    if (!bits)
        return;

    ImageLib::Image thumb;
    thumb.mWidth = kThumbSize;
    thumb.mHeight = kThumbSize;
    thumb.mBits = new uint32_t[kThumbSize * kThumbSize];
    for (int y = 0; y < kThumbSize; ++y)
    {
        // Takes the centre of span y, truncated. For height 128: y = 0 gives 64 / 64 = 1, and y =
        // 63 gives 8128 / 64 = 127. Because y + 0.5 < 64, the row always stays below height. Below
        // 64 rows, some rows repeat (height 10, y = 0 gives row 0).
        const int row = static_cast<int>((y + 0.5) * height) / kThumbSize;
        for (int x = 0; x < kThumbSize; ++x)
        {
            const int column = static_cast<int>((x + 0.5) * width) / kThumbSize;
            thumb.mBits[y * kThumbSize + x] = bits[static_cast<size_t>(row) * width + column];
        }
    }
    WriteJpegImage(jpegPath, thumb);

    ImageLib::Image full;
    full.mWidth = width;
    full.mHeight = height;
    full.mBits = bits;  // lent, taken back below
    WritePngImage(pngPath, full);
    full.mBits = nullptr;
}
} // namespace

// Texture figures are gathered while the lock is held; the text and the message box come after it
// is released. A format code outside the table still adds to the texture total but gets no row of
// its own.
void LumoAppBase::DumpProgramInfo()
{
    // The display here reports no video memory.
    const uint64_t videoTotal = 0, videoFree = 0;

    int64_t textureTotal = 0;
    int64_t formatBytes[4] = {};
    int formatImages[4] = {};
    size_t imageCount = 0;
    {
        CriticalSectionLock lock(mDisplayLock);
        // A snapshot of the set, taken under the lock so it cannot change while it is read.
        const std::vector<MemoryImage*> images = mImageRegistry->GetMemoryImages();
        imageCount = images.size();
        for (MemoryImage* image : images)
        {
            if (!image->mTextureData)
                continue;
            const TextureFigures texture = GetTextureFigures(*image);
            textureTotal += texture.mBytes;
            for (int i = 0; i < 4; ++i)
            {
                if (kTextureFormats[i].mCode == texture.mFormat)
                {
                    formatBytes[i] += texture.mBytes;
                    ++formatImages[i];
                }
            }
        }
    }

    std::string text = FormatString("3D-Mode is %s (3D is %s on this system)\r\n\r\n", Is3DAccelerated() ? "On" : "Off",
                                    ThreeDVerdict(*this));
    text += FormatString("Num Images: %d\r\n", static_cast<int>(imageCount));
    text += FormatString("Num Sounds: %d\r\n", mSoundManager ? mSoundManager->GetNumSounds() : 0);
    // Shifting by 10 turns bytes into KB; with both values zero this always reads 0/0.
    text += FormatString("Video Memory: %s/%s KB\r\n", Commas(static_cast<int64_t>((videoTotal - videoFree) >> 10)).c_str(),
                         Commas(static_cast<int64_t>(videoTotal >> 10)).c_str());
    text += FormatString("Texture Memory: %s KB\r\n", Commas(textureTotal / 1024).c_str());
    for (int i = 0; i < 4; ++i)
        text += FormatString("%s: %d - %s KB\r\n", kTextureFormats[i].mName, formatImages[i],
                             Commas(formatBytes[i] / 1024).c_str());
    MsgBox(text, "Video Stats", Platform::MB_OK);
}

void LumoAppBase::DumpImages()
{
    const std::string folder = GetAppDataFolder() + "_dump";
    DeleteTree(folder);
    MakeDirs(folder);
    const std::string nativeFolder = NativePath(folder) + "/";

    // Nothing joins or leaves the image set meanwhile; the copies made here may, on this thread.
    CriticalSectionLock lock(mDisplayLock);
    DumpPage page(nativeFolder + "imagelist.html");
    page.Line("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + LocalTimeText() + "</B></FONT><BR>");

    // Largest first; a stable sort keeps equal totals in set order.
    struct Entry
    {
        MemoryImage* mImage;
        ImageBytes mBytes;
    };
    std::vector<Entry> entries;
    int64_t grandTotal = 0;
    for (MemoryImage* image : mImageRegistry->GetMemoryImages())
    {
        entries.push_back(Entry{image, MeasureImage(image)});
        // Summed before sorting; it equals sums.Total() in the totals row.
        grandTotal += entries.back().mBytes.Total();
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.mBytes.Total() > b.mBytes.Total(); });

    page.Write("Total Image Allocation: " + Commas(grandTotal) + " bytes<BR>");
    page.Write("<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>");

    ImageBytes sums;
    for (size_t n = 0; n < entries.size(); ++n)
    {
        MemoryImage* image = entries[n].mImage;
        const ImageBytes& bytes = entries[n].mBytes;
        sums += bytes;
        const std::string pngName = FormatString("img%04d.png", static_cast<int>(n));
        const std::string jpegName = FormatString("thumb%04d.jpg", static_cast<int>(n));
        page.Line("<TR>");
        page.Line("<TD><A HREF=" + pngName + "><IMG SRC=" + jpegName + FormatString(" WIDTH=%d HEIGHT=%d", kThumbSize, kThumbSize) +
                  "></A></TD>");
        page.Line("<TD ALIGN=RIGHT>" +
                  FormatString("%d x %d<BR>%s bytes", image->mWidth, image->mHeight, Commas(bytes.Total()).c_str()) +
                  "</TD>");
        page.Line(ByteCell("mBits", bytes.mBits, image->mBits != nullptr));
        page.Line(ByteCell("Palletized", bytes.mPalette, image->mPalette != nullptr));
        page.Line(ByteCell("DDSurface", bytes.mSurface, HasSurface(image)));
        page.Line(image->mTextureData ? std::string("<TD>Texture<BR>") + TextureFormatName(bytes.mTextureFormat) +
                                            "<BR>" + Commas(bytes.mTexture) + "</TD>"
                                      : "<TD>&nbsp;</TD>");
        page.Line(FlagCell("Volatile", image->mVolatile));
        page.Line(FlagCell("Forced", image->mForcedAlpha));
        page.Line(FlagCell("HasAlpha", image->mHasAlpha));
        page.Line(FlagCell("HasTrans", image->mHasTrans));
        page.Line(ByteCell("NativeAlpha", bytes.mNativeAlpha, image->mNativeAlpha != nullptr));
        page.Line(ByteCell("RLAlpha", bytes.mRLAlpha, image->mRLAlpha != nullptr));
        page.Line(ByteCell("RLAdditive", bytes.mRLAdditive, image->mRLAdditive != nullptr));
        page.Line(image->mPath.empty() ? "<TD>&nbsp;</TD>" : "<TD>" + image->mPath + "</TD>");
        page.Line("</TR>");

        // An image without pixels keeps its row but has nothing to sample or write.
        if (image->mWidth > 0 && image->mHeight > 0)
            WriteImageFiles(image, nativeFolder + pngName, nativeFolder + jpegName);
    }

    // Each totals cell sits under a row column: the label under the thumbnail, the grand total
    // under the size, four byte sums, four blanks under the flags, three alpha sums, and a blank
    // under the path.
    page.Line("<TD>Totals</TD>");
    for (int64_t sum : {sums.Total(), sums.mBits, sums.mPalette, sums.mSurface, sums.mTexture})
        page.Line("<TD>" + Commas(sum) + "</TD>");
    for (int i = 0; i < 4; ++i)
        page.Line("<TD>&nbsp;</TD>");
    for (int64_t sum : {sums.mNativeAlpha, sums.mRLAlpha, sums.mRLAdditive})
        page.Line("<TD>" + Commas(sum) + "</TD>");
    page.Line("<TD>&nbsp;</TD>");
    page.Line("</TABLE></CENTER></BODY></HTML>");
}
} // namespace Lumo
