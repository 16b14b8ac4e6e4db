# The plug-in interface is records and constants only: an include for whoever
# speaks it (the plug-in module, its tests, the browser host).
add_library(qnpapi INTERFACE)
target_include_directories(qnpapi INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
