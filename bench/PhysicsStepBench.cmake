# The direct Bullet world the step is compared with.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
set(QUARN_BENCH_LIBS quarn_engine PkgConfig::BENCH_BULLET)
