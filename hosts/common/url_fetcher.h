// The hosts fetch URLs with the platform's fetcher, the same engine the class
// library's data paths use.
#pragma once

#include "urlmon/url_fetcher.h"

namespace host {
using qplatform::FetchHandlers;
using qplatform::FileUrl;
using qplatform::ResolveUrl;
using qplatform::UrlFetcher;
}  // namespace host
