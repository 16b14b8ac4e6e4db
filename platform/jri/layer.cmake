# The peer handle table lives in the platform library, shared by a browser and
# the module it loads; the browser's Java bridge is a static library of its own.
target_sources(qplatform PRIVATE jri/peer_handles.cpp)
add_library(qjava STATIC jri/class_file.cpp jri/java_bridge.cpp)
target_link_libraries(qjava PUBLIC qplatform)
