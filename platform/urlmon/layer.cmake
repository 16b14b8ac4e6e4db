find_package(CURL REQUIRED)
target_sources(qplatform PRIVATE urlmon/url_fetcher.cpp)
target_link_libraries(qplatform PRIVATE CURL::libcurl)
