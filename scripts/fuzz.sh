#!/usr/bin/env bash
# Builds the libFuzzer programs with clang (address and undefined-behaviour
# sanitizers, float-to-integer conversions checked too, coverage-instrumented
# engine and game) and runs each on its seed corpus.
#
#   scripts/fuzz.sh [--time SECONDS] [--runs N] [--jobs N] [--list] [fuzzer ...]
#
#   --time SECONDS  how long each fuzzer runs (default 60)
#   --runs N        stop each fuzzer after N inputs instead (the time still bounds it)
#   --jobs N        run N fuzzers at the same time (default 1)
#   --list          print the fuzzers and exit
#
# The seeds come from the fixed-input regression tests of the default build,
# which write their good inputs when QUARN_FUZZ_SEED_DIR is set. Each fuzzer
# keeps its growing corpus in build-fuzz/corpus/<fuzzer>; a crash leaves its
# input in build-fuzz/artifacts/<fuzzer>/ and makes the script exit non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

# fuzzer | test program that writes its seeds | gtest filter of that test
# [| libFuzzer options of its own: -close_fd_mask=3 for readers that print
# usage texts (the fuzzer's own lines and crash reports still show)]
fuzzers=(
  "serialize_fuzzer serialize_tests SerializeFuzzRegression.*"
  "serialized_file_fuzzer serialize_tests SerializedFileFuzzRegressionTest.*"
  "webstream_fuzzer files_tests WebStreamFuzzRegression.*"
  "scene_fuzzer serialize_tests SceneFuzzRegression.*"
  "webcache_fuzzer files_tests WebCacheFuzzRegression.*"
  "assetbundle_fuzzer files_tests AssetBundleTest.FuzzEntry*"
  "resource_image_fuzzer serialize_tests ResourceImageFuzzRegression.*"
  "text_fuzzer text_tests TextFuzzRegression.*"
  "font_scene_fuzzer text_tests FontSceneFuzzRegression.*"
  "platform_fuzzer platform_ios_tests PlatformFuzzRegression.*"
  "metadata_fuzzer platform_runtime_tests MetadataFuzzRegression.*"
  "global_managers_fuzzer files_tests GlobalManagerLoadingTest.FuzzEntry*"
  "lumaform_fuzzer render_shaders_tests LumaformFuzzRegression.*"
  "animation_fuzzer animation_tests AnimationFuzzRegression.*"
  "animator_constants_fuzzer animator_tests AnimatorConstantsFuzzRegression.*"
  "legacy_effects_fuzzer particles_tests LegacyEffectsFuzzRegression.*"
  "particle_modules_fuzzer particles_tests ParticleModulesFuzzRegression.*"
  "particle_system_fuzzer particles_tests ParticleSystemFuzzRegression.*"
  "texture_fuzzer render_tests TextureFuzzRegression.*"
  "renderers_fuzzer render_tests RenderersFuzzRegression.*"
  "lighting_fuzzer render_camera_tests LightingFuzzRegression.*"
  "texture_decode_fuzzer render_textures_tests TextureDecodeFuzzRegression.*"
  "web_fuzzer net_tests WebFuzzRegression.*"
  "match_reply_fuzzer net_matchmaking_tests MatchReplyFuzzRegression.*"
  "analytics_config_fuzzer net_cloudsvc_tests AnalyticsConfigFuzzRegression.*"
  "cloud_archive_fuzzer net_cloud_tests CloudArchiveFuzzRegression.*"
  "raknet_datagram_fuzzer platform_raknet_tests RakNetDatagramFuzzRegression.*"
  "network_packet_fuzzer net_legacy_tests NetworkManagerTest.PacketFuzzRegression*"
  "audio_text_fuzzer audio_tests AudioTextFuzzRegression.*"
  "audio_container_fuzzer platform_fmod_tests AudioContainerFuzzRegression.*"
  "audio_decode_fuzzer platform_fmod_tests AudioDecodeFuzzRegression.*"
  "game_service_store_fuzzer platform_plugins_tests GameServiceStoreFuzzRegression.*"
  "service_inputs_fuzzer platform_plugins_tests ServiceInputsFuzzRegression.*"
  "mesh_fuzzer render_mesh_tests MeshFuzzRegression.*"
  "collision_mesh_fuzzer physics_tests CollisionMeshFuzzRegression.*"
  "image_file_fuzzer render_tests ImageFileFuzzRegression.*"
  "texture3d_cubemap_fuzzer render_tests Texture3DCubemapFuzzRegression.*"
  "save_file_fuzzer game_services_tests SaveFileFuzzRegression.*"
  "legacy_score_fuzzer game_services_tests LegacyScoreFuzzRegression.*"
  "json_fuzzer core_utility_tests JsonFuzzRegression.*"
  "csv_fuzzer game_services_tests CsvFuzzRegression.*"
  "procedural_fuzzer render_tests ProceduralFuzzRegression.*"
  "canvas_fuzzer gui_canvas_tests CanvasFuzzRegression.*"
  "device_files_fuzzer shell_platform_tests DeviceFilesFuzzRegression.*"
  "gi_data_fuzzer render_lighting_gi_tests GIDataFuzzRegression.*:GIDataFuzzSceneRegression.*"
  "read_file_fuzzer platform_ios_tests ReadFileFuzzRegression.*"
  "frame_times_fuzzer platform_ios_tests FrameTimesFuzzRegression.*"
  "tool_operands_fuzzer platform_ios_tests ToolOperandsFuzzRegression.* -close_fd_mask=3"
  "tool_arguments_fuzzer platform_ios_tests ToolArgumentsFuzzRegression.* -close_fd_mask=3"
  "device_profile_fuzzer platform_ios_tests DeviceProfileFuzzRegression.*"
  "url_response_fuzzer platform_ios_tests URLResponseFuzzRegression.*"
  "binary_program_file_fuzzer gfx_gles_tests BinaryProgramFileFuzzRegression.*"
  "save_store_files_fuzzer game_services_tests SaveStoreFilesFuzzRegression.*"
  "spline_file_fuzzer game_frontend_tests SplineFileFuzzRegression.*"
  "serialized_dump_fuzzer tools_tests SerializedDumpFuzzRegression.*"
)

usage() { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; }

seconds=60
runs=0
jobs=1
selected=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --list) for f in "${fuzzers[@]}"; do echo "${f%% *}"; done; exit 0 ;;
    --time|--runs|--jobs)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
        echo "fuzz.sh: $1 needs a whole number" >&2; exit 2
      fi
      case "$1" in --time) seconds="$2" ;; --runs) runs="$2" ;; --jobs) jobs="$2" ;; esac
      shift 2 ;;
    -*) echo "fuzz.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) selected+=("$1"); shift ;;
  esac
done
[ "$jobs" -ge 1 ] || jobs=1

rows=()
for f in "${fuzzers[@]}"; do
  name="${f%% *}"
  if [ ${#selected[@]} -eq 0 ] || printf '%s\n' "${selected[@]}" | grep -qx "$name"; then
    rows+=("$f")
  fi
done
for s in "${selected[@]}"; do
  if ! printf '%s\n' "${fuzzers[@]}" | cut -d' ' -f1 | grep -qx "$s"; then
    echo "fuzz.sh: no fuzzer named $s (see --list)" >&2; exit 2
  fi
done

scripts/setup.sh
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: installing clang"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends clang
fi

# Seeds, from the default build's regression tests.
seed_tests=()
for row in "${rows[@]}"; do
  read -r _ test _ <<<"$row"
  seed_tests+=("$test")
done
cmake --preset default >/dev/null
cmake --build --preset default --target $(printf '%s\n' "${seed_tests[@]}" | sort -u)

out=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARN_SANITIZE=address,undefined,float-cast-overflow -DQUARN_BUILD_BENCH=OFF >/dev/null
names=()
for row in "${rows[@]}"; do names+=("${row%% *}"); done
cmake --build "$out" --target "${names[@]}"

run_one() {
  local name="$1" test="$2" filter="$3" own="$4"
  local seeds="$out/seeds/$name" corpus="$out/corpus/$name" artifacts="$out/artifacts/$name/"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus" "$artifacts"
  QUARN_FUZZ_SEED_DIR="$seeds" "build/tests/$test" --gtest_filter="$filter" >/dev/null
  # Leaks are looked for when the fuzzer exits, not after each input: the
  # per-input check runs whenever an input ends with more heap blocks than it
  # began with, which the engine's allocation map (its nodes grow with the
  # addresses in use and stay) makes most inputs do under the sanitizer's
  # quarantine, and its full heap scans would then take most of the time.
  # An input that takes longer than 30 s is reported as a hang (libFuzzer's own
  # limit, 1,200 s, is longer than a whole run).
  local args=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1 -artifact_prefix="$artifacts"
              -detect_leaks=0)
  [ "$runs" -gt 0 ] && args+=(-runs="$runs")
  if [ -n "$own" ]; then
    local own_args=()
    read -r -a own_args <<<"$own"
    args+=("${own_args[@]}")
  fi
  local log="$out/logs/$name.log"
  mkdir -p "$out/logs"
  local status=0
  # The leak checker skips what scripts/lsan-suppressions.txt lists (a
  # library's memory held until the process ends).
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$out/tests/fuzz/$name" "${args[@]}" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  local executed coverage
  executed=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  coverage=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+$' || true)
  if [ "$status" -eq 0 ]; then
    echo "$name: clean, ${executed:-?} inputs, coverage ${coverage:-?} edges"
  else
    echo "$name: FAILED (status $status), see $log and $artifacts"
  fi
  return "$status"
}

failed=0
pids=()
for row in "${rows[@]}"; do
  read -r name test filter own <<<"$row"
  run_one "$name" "$test" "$filter" "$own" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
