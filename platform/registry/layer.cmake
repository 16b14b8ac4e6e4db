find_package(SQLite3 REQUIRED)
target_sources(qplatform PRIVATE
  registry/registry_store.cpp
  registry/registry_api.cpp)
target_link_libraries(qplatform PRIVATE SQLite::SQLite3)
