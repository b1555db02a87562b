# kwzp_library(<name> [SUBDIRS dirs...] [LINK libs...]): a static library of every .cpp in the
# calling folder and in the subfolders named.
function(kwzp_library name)
  cmake_parse_arguments(ARG "" "" "LINK;SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS ARG_SUBDIRS)
    file(GLOB sub_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND srcs ${sub_srcs})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  set_property(GLOBAL APPEND PROPERTY KWZP_LIBRARIES ${name})
endfunction()

# kwzp_test(<name> [LINK libs...] [TIMEOUT seconds] [EXCLUDE files...]): one GoogleTest program of
# every .cpp in the calling folder but those excluded; each test may run 120 s unless TIMEOUT says
# otherwise (the programs that start real windows under Xvfb, several one after another).
# With KWZP_UNITY the files are compiled in batches: a test file spends most of its compile on the
# same GoogleTest and standard templates, which a batch instantiates once.
function(kwzp_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINK;EXCLUDE" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(skip IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${skip})
  endforeach()
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KWZP_UNITY} UNITY_BUILD_BATCH_SIZE ${KWZP_UNITY_BATCH})
  if(KWZP_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch every test file but the batch's own counts as a header, where GCC flags fixtures
    # kept in an anonymous namespace.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} kwzp_test_support)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "KWZP_PLATFORM=headless;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy"
               TIMEOUT ${ARG_TIMEOUT}
               LABELS ${name})
endfunction()
