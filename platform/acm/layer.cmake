pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavcodec libavutil)
target_sources(qplatform PRIVATE
  acm/acm_manager.cpp
  acm/truespeech/truespeech_driver.cpp)
target_link_libraries(qplatform PRIVATE PkgConfig::LIBAV)
