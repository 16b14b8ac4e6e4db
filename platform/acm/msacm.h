// The Audio Compression Manager: drivers that offer wave formats and convert
// between them, found by enumeration and used through conversion streams.
// Records that hold addresses are pointer-sized; set cbStruct with sizeof.
#pragma once

#include "mmtimer/mmsystem.h"

struct HACMDRIVERID__;
typedef HACMDRIVERID__* HACMDRIVERID;
typedef HACMDRIVERID* LPHACMDRIVERID;
struct HACMDRIVER__;
typedef HACMDRIVER__* HACMDRIVER;
typedef HACMDRIVER* LPHACMDRIVER;
struct HACMSTREAM__;
typedef HACMSTREAM__* HACMSTREAM;
typedef HACMSTREAM* LPHACMSTREAM;
typedef void* HACMOBJ;

#define ACMERR_BASE 512
#define ACMERR_NOTPOSSIBLE (ACMERR_BASE + 0)
#define ACMERR_BUSY (ACMERR_BASE + 1)
#define ACMERR_UNPREPARED (ACMERR_BASE + 2)
#define ACMERR_CANCELED (ACMERR_BASE + 3)

// ---- drivers ----
#define ACM_DRIVERENUMF_NOLOCAL 0x40000000L
#define ACM_DRIVERENUMF_DISABLED 0x80000000L
#define ACMDRIVERDETAILS_SUPPORTF_CODEC 0x00000001L
#define ACMDRIVERDETAILS_SUPPORTF_CONVERTER 0x00000002L
#define ACMDRIVERDETAILS_SUPPORTF_DISABLED 0x80000000L

typedef BOOL (*ACMDRIVERENUMCB)(HACMDRIVERID hadid, DWORD_PTR_T dwInstance, DWORD fdwSupport);
// Calls back once per driver (enabled ones unless ACM_DRIVERENUMF_DISABLED) until the callback returns FALSE.
MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR_T dwInstance, DWORD fdwEnum);
MMRESULT acmDriverOpen(LPHACMDRIVER phad, HACMDRIVERID hadid, DWORD fdwOpen);
// ACMERR_BUSY while a stream of the driver is open.
MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose);

// ---- metrics ----
#define ACM_METRIC_COUNT_DRIVERS 1
#define ACM_METRIC_MAX_SIZE_FORMAT 50
// hao null: over all drivers. pMetric points at a DWORD.
MMRESULT acmMetrics(HACMOBJ hao, UINT uMetric, LPVOID pMetric);

// ---- formats ----
#define ACMFORMATDETAILS_FORMAT_CHARS 128
struct ACMFORMATDETAILS {
    DWORD cbStruct;
    DWORD dwFormatIndex;
    DWORD dwFormatTag;
    DWORD fdwSupport;
    LPWAVEFORMATEX pwfx;  // the caller's block, filled with each format enumerated
    DWORD cbwfx;          // its size in bytes
    char szFormat[ACMFORMATDETAILS_FORMAT_CHARS];
};
typedef ACMFORMATDETAILS* LPACMFORMATDETAILS;

#define ACM_FORMATENUMF_WFORMATTAG 0x00010000L
#define ACM_FORMATENUMF_NCHANNELS 0x00020000L
#define ACM_FORMATENUMF_NSAMPLESPERSEC 0x00040000L
#define ACM_FORMATENUMF_WBITSPERSAMPLE 0x00080000L

typedef BOOL (*ACMFORMATENUMCB)(HACMDRIVERID hadid, LPACMFORMATDETAILS pafd, DWORD_PTR_T dwInstance,
                                DWORD fdwSupport);
// Calls back once per format of the driver, each copied into pafd->pwfx, until the
// callback returns FALSE; the block then holds the format it stopped at. The flags
// restrict the formats to the tag, channels, rate or bits given in pafd and its block.
MMRESULT acmFormatEnum(HACMDRIVER had, LPACMFORMATDETAILS pafd, ACMFORMATENUMCB fnCallback, DWORD_PTR_T dwInstance,
                       DWORD fdwEnum);

// ---- conversion streams ----
#define ACM_STREAMOPENF_QUERY 0x00000001L
#define ACM_STREAMOPENF_ASYNC 0x00000002L
#define ACM_STREAMOPENF_NONREALTIME 0x00000004L

#define ACMSTREAMHEADER_STATUSF_DONE 0x00010000L
#define ACMSTREAMHEADER_STATUSF_PREPARED 0x00020000L
#define ACMSTREAMHEADER_STATUSF_INQUEUE 0x00100000L

struct ACMSTREAMHEADER {
    DWORD cbStruct;
    DWORD fdwStatus;
    DWORD_PTR_T dwUser;
    LPBYTE pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    DWORD_PTR_T dwSrcUser;
    LPBYTE pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    DWORD_PTR_T dwDstUser;
    DWORD dwReservedDriver[10];
};
typedef ACMSTREAMHEADER* LPACMSTREAMHEADER;

struct WAVEFILTER;
typedef WAVEFILTER* LPWAVEFILTER;

// had null: the first driver that can convert. Only synchronous streams (no callback).
MMRESULT acmStreamOpen(LPHACMSTREAM phas, HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst,
                       LPWAVEFILTER pwfltr, DWORD_PTR_T dwCallback, DWORD_PTR_T dwInstance, DWORD fdwOpen);
// ACMERR_BUSY while a header is still prepared on it.
MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose);
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwPrepare);
// Converts what fits of the source into the destination; sets both used lengths and the done bit.
MMRESULT acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwConvert);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwUnprepare);
