// The study's reading pass: frames read into the voxel buffer by worker threads, each slice
// post-processed and added to the previews while it is still in the cache; the calling thread hands the
// reads over in order and lets pending messages run.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "app/File_Interface_Internal.h"
#include "app/File_Interface_Unit.h"
#include "base/Message_Pump_Unit.h"

namespace qrn {

namespace {

// Slices first .. last share one z bin (-1: past the last bin).
struct TRun {
  int32_t First, Last, Z_Bin;
};

// How long the calling thread waits for a run before it lets pending messages run.
constexpr std::chrono::milliseconds Pump_Interval{10};

class TSlice_Loader {
 public:
  TSlice_Loader(const TSlice_Load& load, std::vector<TSlice_Read_Outcome>& outcomes)
      : load_(load),
        outcomes_(outcomes),
        previews_(load.Axial != nullptr),
        layout_(previews_ ? Preview_Layout_Of(load.Format.Dimension_X, load.Format.Dimension_Y, load.Slices)
                          : TPreview_Layout{}) {
    Plan_Runs();
    Plan_Reads();
    outcomes_.assign(load_.Reads.size(), TSlice_Read_Outcome{});
    done_.assign(runs_.size(), 0);
  }

  ~TSlice_Loader() { Stop_And_Join(); }

  bool Run(const std::function<bool(size_t)>& consume) {
    if (runs_.empty()) return true;
    const size_t hardware = std::max(2u, std::thread::hardware_concurrency());
    const size_t workers = std::min(hardware, runs_.size());
    // Read-ahead: a run is taken only while it lies less than this many runs past the one awaited.
    window_ = 2 * workers;
    open_until_ = window_;
    if (previews_) {
      load_.Axial->assign(size_t(load_.Slices) * Preview_Cells, 0);
      bin_cells_.resize(Preview_Edge);
      gathers_ = workers;
    }
    for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
    if (previews_) {
      // The coronal and sagittal grids are needed once every run is done; they are made meanwhile.
      load_.Coronal->assign(size_t(load_.Format.Dimension_Y) * Preview_Cells, 0);
      load_.Sagittal->assign(size_t(load_.Format.Dimension_X) * Preview_Cells, 0);
      std::lock_guard<std::mutex> lock(mutex_);
      planes_ready_ = true;
      work_.notify_all();
    }

    bool ok = true;
    for (size_t k = 0; k < load_.Reads.size() && ok; ++k)
      ok = Await(run_of_slice_[size_t(load_.Reads[k].Slice)]) && consume(k);
    if (ok) Await(0, /*all=*/true);
    Stop_And_Join();
    if (error_) std::rethrow_exception(error_);  // the workers are gone: error_ is no longer shared
    return ok;
  }

 private:
  void Plan_Runs() {
    run_of_slice_.assign(size_t(std::max(load_.Slices, 0)), 0);
    for (int32_t z = 0; z < load_.Slices; ++z) {
      const int32_t bin = previews_ ? layout_.Z.Bin[size_t(z)] : -1;
      // Without previews a run is one slice; with them, the slices of one z bin.
      if (runs_.empty() || !previews_ || bin != runs_.back().Z_Bin)
        runs_.push_back({z, z, bin});
      else
        runs_.back().Last = z;
      run_of_slice_[size_t(z)] = runs_.size() - 1;
    }
  }

  // The reads of each slice, in the order of Reads.
  void Plan_Reads() {
    first_read_.assign(size_t(std::max(load_.Slices, 0)) + 1, 0);
    for (const TSlice_Read& r : load_.Reads) ++first_read_[size_t(r.Slice) + 1];
    for (size_t z = 1; z < first_read_.size(); ++z) first_read_[z] += first_read_[z - 1];
    std::vector<size_t> next(first_read_.begin(), first_read_.end() - 1);
    reads_by_slice_.resize(load_.Reads.size());
    for (size_t k = 0; k < load_.Reads.size(); ++k) reads_by_slice_[next[size_t(load_.Reads[k].Slice)]++] = k;
  }

  // Waits until run `run` (with `all`, every task) is done, letting pending messages run meanwhile;
  // false when a worker failed.
  bool Await(size_t run, bool all = false) {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t open = all ? runs_.size() : run + window_;
    if (open > open_until_) {
      open_until_ = open;
      work_.notify_all();
    }
    auto ready = [&] {
      return error_ || (all ? done_runs_ == runs_.size() && done_gathers_ == gathers_ : done_[run] != 0);
    };
    while (!ready()) {
      if (finished_.wait_for(lock, Pump_Interval) == std::cv_status::timeout && !ready()) {
        lock.unlock();
        Process_Messages();
        lock.lock();
      }
    }
    return !error_;
  }

  void Stop_And_Join() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  // Tasks: the runs in order, then the gathers of the plane grids, which wait for every run.
  bool Task_Open() const {
    if (next_task_ < runs_.size()) return next_task_ < open_until_;
    return done_runs_ == runs_.size() && planes_ready_;
  }

  void Work() {
    TWorker w(previews_ ? Make_Preview_Run(load_.Format, layout_) : nullptr);
    TMessage_Capture capture;  // decoders report on this thread; the calling thread shows it
    for (;;) {
      size_t task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return stop_ || next_task_ >= runs_.size() + gathers_ || Task_Open(); });
        if (stop_ || next_task_ >= runs_.size() + gathers_) return;
        task = next_task_++;
      }
      const bool run = task < runs_.size();
      try {
        if (run)
          Do_Run(runs_[task], w, capture);
        else
          Gather(task - runs_.size());
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
        finished_.notify_all();
        return;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (run) {
          done_[task] = 1;
          if (++done_runs_ == runs_.size()) work_.notify_all();
        } else {
          ++done_gathers_;
        }
      }
      finished_.notify_all();
    }
  }

  // Gather g of gathers_: its share of the coronal and sagittal grids.
  void Gather(size_t g) {
    std::vector<const int32_t*> coronal(Preview_Edge, nullptr), sagittal(Preview_Edge, nullptr);
    const size_t y = size_t(load_.Format.Dimension_Y), x = size_t(load_.Format.Dimension_X);
    for (size_t b = 0; b < bin_cells_.size(); ++b)
      if (!bin_cells_[b].empty()) {
        coronal[b] = bin_cells_[b].data();
        sagittal[b] = bin_cells_[b].data() + y * Preview_Edge;
      }
    Gather_Plane_Grids(coronal, int32_t(g * y / gathers_), int32_t((g + 1) * y / gathers_), load_.Coronal->data());
    Gather_Plane_Grids(sagittal, int32_t(g * x / gathers_), int32_t((g + 1) * x / gathers_), load_.Sagittal->data());
  }

  // What a worker keeps from run to run.
  struct TWorker {
    explicit TWorker(std::unique_ptr<TPreview_Run> run) : preview(std::move(run)) {}
    TFrame_Scratch scratch;
    std::unique_ptr<TPreview_Run> preview;
    const TFile_Read* file = nullptr;  // the file `source` reads
    std::unique_ptr<TFrame_Source> source;
  };

  void Do_Run(const TRun& run, TWorker& w, TMessage_Capture& capture) {
    if (w.preview) w.preview->Start(run.Z_Bin);
    for (int32_t z = run.First; z <= run.Last; ++z) {
      uint8_t* slice = load_.Volume + int64_t(z) * load_.Format.Frame_Bytes;
      for (size_t i = first_read_[size_t(z)]; i < first_read_[size_t(z) + 1]; ++i) {
        const size_t k = reads_by_slice_[i];
        Read(load_.Reads[k], slice, w, outcomes_[k]);
        outcomes_[k].Messages = capture.Take();
      }
      if (w.preview) w.preview->Add_Slice(slice, load_.Axial->data() + size_t(z) * Preview_Cells);
    }
    if (w.preview && run.Z_Bin >= 0) {
      std::vector<int32_t>& cells = bin_cells_[size_t(run.Z_Bin)];  // this run's alone
      const size_t y = size_t(load_.Format.Dimension_Y);
      cells.resize((y + size_t(load_.Format.Dimension_X)) * Preview_Edge);
      w.preview->Finish(cells.data(), cells.data() + y * Preview_Edge);
    }
  }

  void Read(const TSlice_Read& r, uint8_t* slice, TWorker& w, TSlice_Read_Outcome& out) const {
    if (w.file != r.File) {
      w.source.reset();
      w.source = std::make_unique<TFrame_Source>(r.File->file_name, r.File->header, r.File->tables, load_.Format,
                                                 load_.Silent);
      w.file = r.File;
    }
    out.Opened = w.source->Ok();
    if (!out.Opened) return;
    out.Complete = w.source->Read_Frame(r.Frame, slice, w.scratch);
    Post_Process_Frame(slice, r.File->header, load_.Format, out.Minimum, out.Maximum);
  }

  const TSlice_Load& load_;
  std::vector<TSlice_Read_Outcome>& outcomes_;
  const bool previews_;
  const TPreview_Layout layout_;
  std::vector<TRun> runs_;
  std::vector<size_t> run_of_slice_;
  std::vector<size_t> first_read_;      // the reads of slice z: reads_by_slice_[first_read_[z] .. first_read_[z + 1])
  std::vector<size_t> reads_by_slice_;  // indices into Reads
  std::vector<std::vector<int32_t>> bin_cells_;  // per z bin: the compact cells its run wrote
  size_t gathers_ = 0;

  // Shared by the threads, under mutex_.
  std::mutex mutex_;
  std::condition_variable work_;      // a task may be taken, or stop
  std::condition_variable finished_;  // a task is done, or a worker failed
  size_t window_ = 0;
  size_t next_task_ = 0;    // the next task to be taken
  size_t open_until_ = 0;   // runs before this one may be taken
  std::vector<char> done_;  // per run
  size_t done_runs_ = 0, done_gathers_ = 0;
  bool planes_ready_ = false;  // the coronal and sagittal grids are allocated
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace

bool Load_Slices(const TSlice_Load& load, std::vector<TSlice_Read_Outcome>& outcomes,
                 const std::function<bool(size_t)>& consume) {
  TSlice_Loader loader(load, outcomes);
  return loader.Run(consume);
}

bool T_DICOM_Data::Run_Slice_Load(const TSlice_Load& load, std::vector<TSlice_Read_Outcome>& outcomes,
                                  const std::function<bool(size_t)>& consume) {
  struct TIn_Flight {
    bool& flag;
    ~TIn_Flight() { flag = false; }
  } in_flight{slices_in_flight_};
  slices_in_flight_ = true;
  return Load_Slices(load, outcomes, consume);
}

}  // namespace qrn
