# SPDX-License-Identifier: MIT
# morvax_reports: the report requests without windows (selection tables, the named queries and
# the hand-off to the report launcher; the statements are store/ReportStatements).
add_library(morvax_reports STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DomainReports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequestSteps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TargetSelectors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserReports.cpp)
target_include_directories(morvax_reports PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(morvax_reports PUBLIC morvax_db morvax_query morvax_store morvax_platform morvax_resources)
morvax_warnings(morvax_reports)
