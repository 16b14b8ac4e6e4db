target_sources(qplatform PRIVATE
  com/guid.cpp
  com/bstr.cpp
  com/variant.cpp
  com/runtime.cpp
  com/category_manager.cpp
  com/typelib.cpp
  com/typelib_registration.cpp
  com/memory_stream.cpp
  com/property_frame.cpp)
