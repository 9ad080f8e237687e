# The npm version of the project's: semver has three numbers, the project
# four, so the third is PATCH * 1000 + TWEAK (1.0.0.1 is 1.0.1, 1.0.1.0
# would be 1.0.1000): the order of versions is kept, and none of them reads
# as a pre-release.
math(EXPR veilmark_npm_patch "${PROJECT_VERSION_PATCH} * 1000 + 0${PROJECT_VERSION_TWEAK}")
set(VEILMARK_NPM_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${veilmark_npm_patch})
