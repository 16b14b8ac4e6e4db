find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_sources(qplatform PRIVATE
  gdi/objects.cpp
  gdi/window_dc.cpp
  gdi/blit.cpp
  gdi/lines.cpp
  gdi/text.cpp)
target_link_libraries(qplatform PRIVATE Freetype::Freetype Fontconfig::Fontconfig PkgConfig::PIXMAN)
