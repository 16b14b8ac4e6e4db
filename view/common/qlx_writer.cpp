/*
 * Writes a compressed frame to a file: a stored image as its own bytes alone, and a live frame as
 * the stored-frame header followed by its data.
 */
#include "view/common/qlx_writer.h"

SaveOutcome WriteCompressedFile(const char* path, const CompressedSaveSource& src) {
    if (!path) return SaveOutcome::NoPath;
    if (src.nFrameLength <= 0 || !src.pData) return SaveOutcome::NoFrame;
    const FilePart frame = {src.pData, size_t(src.nFrameLength)};
    if (src.bStoredImage) return WriteFileParts(path, &frame, 1);
    const FilePart parts[] = {{src.pHeader, QLX_HEADER_SIZE}, frame};
    return WriteFileParts(path, parts, 2);
}
