#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "image_decoder.h"
#include "pixels.h"
#include "regular_file.h"

// What every format's decode shares: the open file, the caller's plan and sink, the request the
// plan settled on and the status so far. A format's run derives from it and adds its library's
// state.
struct DecodeRun {
  std::FILE* fp = nullptr;
  const DecodePlan* plan = nullptr;
  RowSink* sink = nullptr;
  ImageInfo* info = nullptr;
  DecodeRequest request;
  DecodeStatus status = DecodeStatus::damaged;
  std::unique_ptr<BoxReducer> reducer;

  // Records the header's facts and asks the plan what to decode; false, with the status set,
  // when the plan declines or asks for what the image does not have.
  bool plan_decode(const ImageInfo& header) {
    *info = header;
    status = (*plan)(*info, request);
    if (status != DecodeStatus::ok) return false;
    status = DecodeStatus::damaged;
    if (settle_request(*info, request)) return true;
    status = DecodeStatus::too_large;
    return false;
  }
  // The sink the decoded rows go to: the caller's, through an averaging reducer when the rows
  // still have to shrink by `factor`.
  RowSink* row_target(int factor) {
    if (factor <= 1) return sink;
    reducer = std::make_unique<BoxReducer>(factor, *sink);
    return reducer.get();
  }
  bool cancelled() const {
    return request.cancel && request.cancel->load(std::memory_order_relaxed);
  }
};

// Opens the file, makes a run pointed at it and at the caller's plan, sink and info, and runs
// `body(run)`; the run's status is the decode's.
template <class Run, class Body>
DecodeStatus decode_file(const std::string& fs_path, const DecodePlan& plan, RowSink& sink,
                         ImageInfo& info, Body&& body) {
  info = ImageInfo{};
  RegularFile file;
  if (DecodeStatus s = file.open(fs_path); s != DecodeStatus::ok) return s;
  Run run;
  run.fp = file.stdio();
  run.plan = &plan;
  run.sink = &sink;
  run.info = &info;
  body(run);
  return run.status;
}
