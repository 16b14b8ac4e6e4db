// The frame road of a video window, one paint's pass: the next response (or the
// stored image in the receive buffer) is taken and acted on, the frame's flags kept,
// the frame decoded, cropped, turned, sized, stretched and given its overlay. The
// plug-in view and the video control run it on their own records; what they do
// differently is theirs, behind FrameRoadReactions.
#pragma once

#include <cstdint>

#include "dud6ive.h"
#include "view/common/frame_info.h"
#include "view/common/overlay_text.h"
#include "view/common/picture_geometry.h"
#include "view/common/response_intake.h"

// The decoded picture's file header and info block, as the decode buffer starts
// with them; the 8 bytes after the 40-byte info header are 0.
struct DecodedHeader {
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    BYTE extra[QLX_INFO_BLOCK_SIZE - sizeof(BITMAPINFOHEADER)];
};

// The window's two picture buffers, PICTURE_BUFFER_SIZE bytes each and its own: the
// picture on show, and the one the next frame is decoded into (and the quarter turns
// work in). A frame decoded and accepted trades the two, so one that fails part-way, or
// whose picture is refused, leaves the picture on show as it was for a repaint or a save.
struct PictureBuffers {
    uint8_t** picture;
    uint8_t** scratch;
    int* width;
    int* height;
};

// The window's records the road reads and writes.
struct FrameRoad {
    // Live: the body of the last frame that went to the decoder; stored: the image, its
    // header first. With frameLength and recvHoldsImage it is what a save writes, so a
    // response read and refused never lands here.
    uint8_t* recvBuf;
    int* frameLength;
    int* recvHoldsImage;  // set when an image is stored there; a live frame taken clears it
    uint8_t* incoming;    // MAX_RECV_SIZE bytes: a live response's body while it is acted on
    ResMsgHeader* lastHeader;
    ConnectionIntake* intake;
    int* olderServer;
    FrameState* frame;
    QlxFileHeader* qlxHeader;
    DecodedHeader* decoded;  // the picture on show's
    FrameFlags* pictureFlags;  // of the frame the picture on show came from: what a BMP save lays it out by
    DecompressParams* decompress;
    PictureBuffers picture;  // either buffer null: nothing is decoded
    COverlayPainter* overlay;
    char* overlayText;  // OVERLAY_TEXT_SIZE bytes
    int* fontHeight;
    int* fontWidth;
};

// The window's settings for the picture and the overlay, as they are once the frame is decoded.
struct FrameDisplay {
    int expand;  // IMG_EXPAND
    int fixedSize;
    int fixedWidth;
    int fixedHeight;
    int showText;
    int overlayItems;  // bit 0 time stamp, bit 1 channel, bit 2 camera title
    int textColor;
    int srcGiven;  // with the older-server flag: the overlay's short form
    const char* cameraTitle;
};

class FrameRoadReactions : public LiveResponseReactions {
public:
    // The client's next whole response, its body into body (MAX_RECV_SIZE bytes): the
    // body's length, or below 0 (no client, nothing whole, a response it refused).
    virtual int ReadResponse(ResMsg* msg, uint8_t* body) = 0;
    // The PIN of an encrypted frame (the window asks for it the first time); null
    // while none was accepted.
    virtual const char* PinForFrame() = 0;
    // One decode under the module's decoder lock: 0, or non-zero when it failed.
    virtual int Decompress(DecompressParams* params) = 0;
    virtual void DecodeFailed(int status) { (void)status; }
    // The decoder gave a picture larger than any frame.
    virtual void PictureRefused() {}
    virtual FrameDisplay Display() = 0;
    virtual void ResizeWindow(int width, int height) = 0;
    // A fixed size's stretch mode, 0 to keep the context's.
    virtual int FixedSizeStretchMode(int fixedWidth, int fixedHeight, int pictureWidth, int pictureHeight) = 0;
    // Appended to the overlay text of a drawn frame; null for nothing.
    virtual const char* OverlayAddition() { return nullptr; }
    // The resolution code of a stored image, before it is tested.
    virtual void StoredResolution(int resolution) { (void)resolution; }

protected:
    ~FrameRoadReactions() = default;
};

// One pass: the live response (stored 0) or the stored image (stored 1); a STATUS_ result.
int DecodeAndDrawFrame(HDC hdc, int stored, const FrameRoad& road, FrameRoadReactions* reactions);
