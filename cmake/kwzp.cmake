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

# kwzp_test(<name> [LINK libs...] [TIMEOUT seconds]): one GoogleTest program of every .cpp in the
# calling folder; each test may run 120 s unless TIMEOUT says otherwise (the programs that start
# real windows under Xvfb, several one after another).
function(kwzp_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINK" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} kwzp_test_support)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "KWZP_PLATFORM=headless;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy"
               TIMEOUT ${ARG_TIMEOUT}
               LABELS ${name})
endfunction()
