// The study's reading pass: frames read into the voxel buffer by worker threads, each slice
// post-processed and added to the previews while it is still in the cache; the calling thread hands the
// reads over in order and lets pending messages run.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include <sys/mman.h>

#include "app/study/File_Interface_Internal.h"
#include "app/study/File_Interface_Unit.h"
#include "base/Message_Pump_Unit.h"

namespace qrn {

int32_t Slice_Load_Threads = 0;
std::atomic<uint64_t> Slice_Hand_Overs{0};
std::atomic<uint64_t> Preview_Slices_Gathered{0};
std::function<void(size_t worker)> Slice_Worker_Start_Hook;

namespace {

constexpr size_t Huge_Page = size_t(2) << 20;

// Asks for huge pages for the whole 2 MiB pages inside [p, p + bytes).
void Advise_Huge_Pages(void* p, size_t bytes) {
  const uintptr_t first = (uintptr_t(p) + Huge_Page - 1) & ~uintptr_t(Huge_Page - 1);
  const uintptr_t end = (uintptr_t(p) + bytes) & ~uintptr_t(Huge_Page - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace

TPage_Buffer::TPage_Buffer(size_t bytes) {
  if (bytes == 0) return;
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  ::madvise(p, bytes, MADV_HUGEPAGE);
  data_ = static_cast<uint8_t*>(p);
  size_ = bytes;
}

TPage_Buffer& TPage_Buffer::operator=(TPage_Buffer&& other) noexcept {
  if (this != &other) {
    Release();
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }
  return *this;
}

void TPage_Buffer::Release() {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

void Assign_Zeros(std::vector<int32_t>& v, size_t count) {
  if (v.capacity() < count) {
    std::vector<int32_t>().swap(v);
    // A huge page more than needed, so that whole huge pages reach past the end of the zeros: only
    // the part before the first huge page boundary is left to small pages.
    const size_t extra = count * sizeof(int32_t) >= Huge_Page ? Huge_Page / sizeof(int32_t) : 0;
    v.reserve(count + extra);
    Advise_Huge_Pages(v.data(), (count + extra) * sizeof(int32_t));
  }
  v.assign(count, 0);
}

namespace {

// Slices first .. last share one z bin (-1: past the last bin).
struct TRun {
  int32_t First, Last, Z_Bin;
};

// How long the calling thread waits for a run before it lets pending messages run.
constexpr std::chrono::milliseconds Pump_Interval{10};

// Without previews a run is as many consecutive slices as take this many bytes (one at least), a slice
// counted at Slice_Cost_Bytes at least: what a run costs follows its bytes, and a volume of very many
// tiny slices is handed over in a few thousand slices a run instead of one.
constexpr int64_t Run_Bytes = int64_t(256) << 10;
constexpr int64_t Slice_Cost_Bytes = 64;

class TSlice_Loader {
 public:
  TSlice_Loader(const TSlice_Load& load, TSlice_Outcomes& outcomes)
      : load_(load),
        outcomes_(outcomes),
        previews_(load.Axial != nullptr),
        layout_(previews_ ? Preview_Layout_Of(load.Format.Dimension_X, load.Format.Dimension_Y, load.Slices)
                          : TPreview_Layout{}) {
    Plan_Runs();
    Plan_Reads();
    done_.assign(runs_.size(), 0);
  }

  ~TSlice_Loader() { Stop_And_Join(); }

  bool Run(const TConsume_Read& consume) {
    if (runs_.empty()) return true;
    const size_t hardware =
        Slice_Load_Threads > 0 ? size_t(Slice_Load_Threads) : std::max(2u, std::thread::hardware_concurrency());
    const size_t workers = std::min(hardware, runs_.size());
    // Read-ahead: a run is taken only while it lies less than this many runs past the one awaited.
    window_ = 2 * workers;
    open_until_ = window_;
    Plan_Outcomes();
    // With previews, one more task makes the grids while the calling thread starts handing out the reads.
    // A task's failure ends the load: Await sees it at once, and the workers stop.
    group_ = std::make_unique<TWorker_Group>(workers + (previews_ ? 1 : 0), [this, workers](size_t task) {
      try {
        if (task < workers)
          Work(task);
        else
          Make_Grids();
      } catch (...) {
        Fail(std::current_exception());
      }
    });

    bool ok = true;
    if (in_slice_order_) {
      // Run by run: the reads of a run are its slices.
      const size_t reads = load_.Reads.size();
      for (size_t run = 0; run < runs_.size() && ok && size_t(runs_[run].First) < reads; ++run) {
        ok = Await(run);
        const size_t last = std::min(size_t(runs_[run].Last), reads - 1);
        TSlice_Read_Outcome* out = &Outcome(run, size_t(runs_[run].First));
        for (size_t k = size_t(runs_[run].First); k <= last && ok; ++k) ok = consume(k, *out++);
      }
    } else {
      size_t awaited = runs_.size();  // the run last awaited: done since
      for (size_t k = 0; k < load_.Reads.size() && ok; ++k) {
        const size_t run = Run_Of(load_.Reads[k].Slice);
        if (run != awaited) {
          ok = Await(run);
          awaited = run;
        }
        ok = ok && consume(k, Outcome(run, k));
      }
    }
    if (ok) Await(0, /*all=*/true);
    Stop_And_Join();
    if (error_) std::rethrow_exception(error_);  // the workers are gone: error_ is no longer shared
    return ok;
  }

 private:
  // Z bins are put into the plane grids in groups of 16: one line of cells of a grid.
  static constexpr int Bin_Group = 16;
  static constexpr int Bin_Groups = Preview_Edge / Bin_Group;

  // The run that holds slice z.
  size_t Run_Of(int32_t z) const { return previews_ ? run_of_slice_[size_t(z)] : size_t(z / run_slices_); }

  void Plan_Runs() {
    if (previews_) run_of_slice_.assign(size_t(std::max(load_.Slices, 0)), 0);
    run_slices_ =
        int32_t(std::max<int64_t>(1, Run_Bytes / std::max<int64_t>(load_.Format.Frame_Bytes, Slice_Cost_Bytes)));
    for (int32_t z = 0; z < load_.Slices; ++z) {
      const int32_t bin = previews_ ? layout_.Z.Bin[size_t(z)] : -1;
      // With previews a run is the slices of one z bin; without, run_slices_ slices.
      if (runs_.empty() || (previews_ ? bin != runs_.back().Z_Bin : z - runs_.back().First >= run_slices_))
        runs_.push_back({z, z, bin});
      else
        runs_.back().Last = z;
      if (previews_) run_of_slice_[size_t(z)] = runs_.size() - 1;
      if (bin >= 0 && runs_.back().First == z) ++group_runs_left_[bin / Bin_Group];
    }
    if (previews_) {
      // A bin's compact cells: the used x bins of every coronal grid, then the used y bins of every
      // sagittal one.
      sagittal_at_ = size_t(load_.Format.Dimension_Y) * size_t(layout_.X.Used_Count);
      bin_stride_ = sagittal_at_ + size_t(load_.Format.Dimension_X) * size_t(layout_.Y.Used_Count);
      // Room for a slot per bin; only the slots in use at one time are ever touched.
      bin_cells_ = TPage_Buffer(Preview_Edge * bin_stride_ * sizeof(int32_t));
      slot_of_bin_.assign(Preview_Edge, -1);
      for (int slot = Preview_Edge - 1; slot >= 0; --slot) free_slots_.push_back(slot);
    }
    groups_ = previews_ ? Bin_Groups : 0;
  }

  // The reads of each slice, in the order of Reads. One read a slice in slice order (the read of slice z
  // is read z) needs no index.
  void Plan_Reads() {
    in_slice_order_ = load_.Reads.In_Slice_Order() && load_.Reads.size() <= size_t(std::max(load_.Slices, 0));
    if (in_slice_order_) return;
    first_read_.assign(size_t(std::max(load_.Slices, 0)) + 1, 0);
    for (size_t k = 0; k < load_.Reads.size(); ++k) ++first_read_[size_t(load_.Reads[k].Slice) + 1];
    for (size_t z = 1; z < first_read_.size(); ++z) first_read_[z] += first_read_[z - 1];
    std::vector<size_t> next(first_read_.begin(), first_read_.end() - 1);
    reads_by_slice_.resize(load_.Reads.size());
    for (size_t k = 0; k < load_.Reads.size(); ++k) reads_by_slice_[next[size_t(load_.Reads[k].Slice)]++] = k;
  }

  // Where the outcomes of the reads lie until they are handed over. In slice order the runs are handed
  // over in order and a worker takes a run only while it lies less than window_ runs past the one
  // awaited, so the outcomes of window_ + 1 runs, in slots taken in turn, are all that is ever kept;
  // otherwise (a read a file of a series) each read has its own.
  void Plan_Outcomes() {
    if (!in_slice_order_) {
      outcomes_of_reads_.assign(load_.Reads.size(), TSlice_Read_Outcome{});
      return;
    }
    slot_reads_ = 0;
    for (const TRun& run : runs_) slot_reads_ = std::max(slot_reads_, size_t(run.Last - run.First) + 1);
    slots_ = window_ + 1;
    outcomes_of_reads_.assign(slots_ * slot_reads_, TSlice_Read_Outcome{});
  }
  TSlice_Read_Outcome& Outcome(size_t run, size_t read) {
    if (!in_slice_order_) return outcomes_of_reads_[read];
    return outcomes_of_reads_[(run % slots_) * slot_reads_ + (read - size_t(runs_[run].First))];
  }

  // Waits until run `run` (with `all`, every run and group) is done, letting pending messages run
  // meanwhile; false when a worker failed.
  bool Await(size_t run, bool all = false) {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t open = all ? runs_.size() : run + window_;
    if (open > open_until_) {
      open_until_ = open;
      work_.notify_all();
    }
    auto ready = [&] {
      return error_ || (all ? done_runs_ == runs_.size() && groups_done_ == groups_ : done_[run] != 0);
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

  // The axial grids are needed once a slice is read, the coronal and sagittal ones when a group of z
  // bins is complete.
  void Make_Grids() {
    Assign_Zeros(*load_.Axial, size_t(load_.Slices) * Preview_Cells);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      axial_ready_ = true;
    }
    grids_.notify_all();
    Assign_Zeros(*load_.Coronal, size_t(load_.Format.Dimension_Y) * Preview_Cells);
    Assign_Zeros(*load_.Sagittal, size_t(load_.Format.Dimension_X) * Preview_Cells);
    std::vector<int> ready;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      planes_ready_ = true;
      for (int g = 0; g < Bin_Groups; ++g)
        if (Claim_Group(g)) ready.push_back(g);
    }
    for (int g : ready) Flush_Group(g);
  }

  // Keeps the first failure of a task; the calling thread stops waiting for runs.
  void Fail(std::exception_ptr error) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::move(error);
    }
    finished_.notify_all();
  }

  // Stops the workers and waits for them; what a task let out (its tasks catch their failures, so
  // only a failure of that catch) is kept as the load's error.
  void Stop_And_Join() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    grids_.notify_all();
    if (!group_) return;
    try {
      group_->Wait();
    } catch (...) {
      Fail(std::current_exception());
    }
    group_.reset();
  }

  // Under mutex_: true (and the group is the caller's to put in place) when every run of group g is
  // done, the plane grids exist and nobody took the group yet.
  bool Claim_Group(int g) {
    if (!planes_ready_ || group_runs_left_[g] != 0 || group_taken_[g]) return false;
    group_taken_[g] = true;
    return true;
  }

  // Puts the cells of a complete group of z bins into the coronal and sagittal grids and frees their slots.
  void Flush_Group(int g) {
    const int32_t* coronal[Preview_Edge] = {};
    const int32_t* sagittal[Preview_Edge] = {};
    const size_t y = size_t(load_.Format.Dimension_Y), x = size_t(load_.Format.Dimension_X);
    bool any = false;  // a bin without cells stays as the grids were made: zero
    for (int b = g * Bin_Group; b < (g + 1) * Bin_Group; ++b)
      if (slot_of_bin_[size_t(b)] >= 0) {
        coronal[b] = Slot_Cells(slot_of_bin_[size_t(b)]);
        sagittal[b] = coronal[b] + sagittal_at_;
        any = true;
      }
    if (any) {
      Gather_Plane_Grids(coronal, g * Bin_Group, (g + 1) * Bin_Group, int32_t(y), layout_.X, load_.Coronal->data());
      Gather_Plane_Grids(sagittal, g * Bin_Group, (g + 1) * Bin_Group, int32_t(x), layout_.Y, load_.Sagittal->data());
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int b = g * Bin_Group; b < (g + 1) * Bin_Group; ++b)
        if (slot_of_bin_[size_t(b)] >= 0) free_slots_.push_back(slot_of_bin_[size_t(b)]);
      ++groups_done_;
    }
    finished_.notify_all();
  }

  void Work(size_t worker) {
    if (Slice_Worker_Start_Hook) Slice_Worker_Start_Hook(worker);
    TWorker w(previews_ ? Make_Preview_Run(load_.Format, layout_) : nullptr);
    TMessage_Capture capture;  // decoders report on this thread; the calling thread shows it
    for (;;) {
      size_t run;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return stop_ || next_run_ >= runs_.size() || next_run_ < open_until_; });
        if (stop_ || next_run_ >= runs_.size()) return;
        run = next_run_++;
      }
      ++Slice_Hand_Overs;
      Do_Run(run, w, capture);
      int flush = -1;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_[run] = 1;
        ++done_runs_;
        const int32_t bin = runs_[run].Z_Bin;
        if (bin >= 0 && --group_runs_left_[bin / Bin_Group] == 0 && Claim_Group(bin / Bin_Group))
          flush = bin / Bin_Group;
      }
      finished_.notify_all();
      if (flush >= 0) Flush_Group(flush);
    }
  }

  // What a worker keeps from run to run.
  struct TWorker {
    explicit TWorker(std::unique_ptr<TPreview_Run> run) : preview(std::move(run)) {}
    TFrame_Scratch scratch;
    std::unique_ptr<TPreview_Run> preview;
    const TFile_Read* file = nullptr;  // the file `source` reads
    std::unique_ptr<TFrame_Source> source;
    bool axial_ready = false;  // seen under mutex_ once
  };

  void Do_Run(size_t run_index, TWorker& w, TMessage_Capture& capture) {
    const TRun& run = runs_[run_index];
    uint64_t gathered = 0;  // slices added to the previews
    for (int32_t z = run.First; z <= run.Last; ++z) {
      uint8_t* slice = load_.Volume + int64_t(z) * load_.Format.Frame_Bytes;
      bool read_any = false, wrote = false;
      auto read = [&](size_t k) {
        read_any = true;
        TSlice_Read_Outcome& o = Outcome(run_index, k);
        o = TSlice_Read_Outcome{};
        wrote = Read(load_.Reads[k], slice, w, o) || wrote;
        std::vector<TMessage_Request> messages = capture.Take();
        if (!messages.empty()) {
          o.Reported = true;
          outcomes_.Set_Messages(k, std::move(messages));
        }
      };
      if (in_slice_order_) {
        if (size_t(z) < load_.Reads.size()) read(size_t(z));
      } else {
        for (size_t i = first_read_[size_t(z)]; i < first_read_[size_t(z) + 1]; ++i) read(reads_by_slice_[i]);
      }
      if (!w.preview) continue;
      // A slice that no read wrote (data that are not decoded) holds the zeros it was allocated with:
      // its preview cells are the zeros the grids start as, so its voxels are not walked, and a run of
      // such slices has no cells to gather. The previews then cost what the files hold, not the frames
      // their fragments stand for.
      if (read_any && !wrote) continue;
      if (gathered == 0) w.preview->Start(run.Z_Bin);
      if (!w.axial_ready) {
        std::unique_lock<std::mutex> lock(mutex_);
        grids_.wait(lock, [&] { return axial_ready_ || stop_; });
        if (!axial_ready_) return;  // the load ends: nothing of this run is used
        w.axial_ready = true;
      }
      w.preview->Add_Slice(slice, load_.Axial->data() + size_t(z) * Preview_Cells);
      ++gathered;
    }
    if (gathered == 0) return;
    Preview_Slices_Gathered += gathered;
    if (run.Z_Bin >= 0) {
      int slot;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot = free_slots_.back();  // a slot per bin at most: never empty
        free_slots_.pop_back();
      }
      int32_t* cells = Slot_Cells(slot);  // this run's alone
      w.preview->Finish(cells, cells + sagittal_at_);
      slot_of_bin_[size_t(run.Z_Bin)] = slot;
    }
  }

  // Reads one frame into its slice; false when nothing was written there.
  bool Read(const TSlice_Read& r, uint8_t* slice, TWorker& w, TSlice_Read_Outcome& out) const {
    if (w.file != r.File) {
      w.source.reset();
      w.source = std::make_unique<TFrame_Source>(r.File->file_name, r.File->header, r.File->tables, load_.Format,
                                                 load_.Silent);
      w.file = r.File;
    }
    out.Opened = w.source->Ok();
    if (!out.Opened) return false;
    out.Complete = w.source->Read_Frame(r.Frame, slice, w.scratch);
    if (w.source->Encoding() == TFrame_Encoding::Not_Decoded) {
      // Never read: the slice stays zero, which counts in the value range.
      out.Minimum = std::min(out.Minimum, 0);
      out.Maximum = std::max(out.Maximum, 0);
      return false;
    }
    Post_Process_Frame(slice, r.File->header, load_.Format, out.Minimum, out.Maximum, w.scratch.filled);
    return true;
  }

  const TSlice_Load& load_;
  TSlice_Outcomes& outcomes_;
  const bool previews_;
  const TPreview_Layout layout_;
  std::vector<TRun> runs_;
  std::vector<size_t> run_of_slice_;    // with previews: the run of each slice
  int32_t run_slices_ = 1;              // without previews: slices a run
  bool in_slice_order_ = true;          // read z is the read of slice z, and the only one
  std::vector<size_t> first_read_;      // the reads of slice z: reads_by_slice_[first_read_[z] .. first_read_[z + 1])
  std::vector<size_t> reads_by_slice_;  // indices into Reads
  // The outcomes (Plan_Outcomes): in slice order slots_ slots of slot_reads_, else one a read. Each is
  // written by the worker of its run and read once the run is done.
  std::vector<TSlice_Read_Outcome> outcomes_of_reads_;
  size_t slots_ = 1, slot_reads_ = 0;
  // The compact cells a bin's run wrote (Finish) lie in a slot until the bin's group is put into the
  // grids; the slot then serves a later bin, so memory that was written once is written again instead
  // of fresh pages. A bin's slot is set by its run before the group is claimed.
  int32_t* Slot_Cells(int slot) const {
    return reinterpret_cast<int32_t*>(bin_cells_.Data()) + size_t(slot) * bin_stride_;
  }
  size_t bin_stride_ = 0;
  size_t sagittal_at_ = 0;  // where a slot's sagittal cells start
  TPage_Buffer bin_cells_;
  std::vector<int> slot_of_bin_;  // -1: no run wrote the bin
  int groups_ = 0;                // groups of z bins to put into the grids: all of them with previews

  // Shared by the threads, under mutex_.
  std::mutex mutex_;
  std::condition_variable work_;      // a run may be taken, or stop
  std::condition_variable finished_;  // a run or group is done, or a worker failed
  std::condition_variable grids_;     // the axial grids are allocated, or stop
  size_t window_ = 0;
  size_t next_run_ = 0;          // the next run to be taken
  size_t open_until_ = 0;        // runs before this one may be taken
  std::vector<char> done_;       // per run
  std::vector<int> free_slots_;  // the lowest last
  size_t done_runs_ = 0;
  int group_runs_left_[Bin_Groups] = {};  // runs of each group of z bins not done yet
  bool group_taken_[Bin_Groups] = {};
  int groups_done_ = 0;
  bool axial_ready_ = false;   // the axial grids are allocated
  bool planes_ready_ = false;  // the coronal and sagittal grids are allocated
  bool stop_ = false;
  std::exception_ptr error_;
  std::unique_ptr<TWorker_Group> group_;
};

}  // namespace

const std::vector<TMessage_Request>& TSlice_Outcomes::Messages(size_t read, const TSlice_Read_Outcome& outcome) const {
  static const std::vector<TMessage_Request> none;
  if (!outcome.Reported) return none;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = messages_.find(read);
  return it == messages_.end() ? none : it->second;
}

void TSlice_Outcomes::Set_Messages(size_t read, std::vector<TMessage_Request> messages) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_[read] = std::move(messages);
}

void TSlice_Reads::Add(const TSlice_Read& read, int32_t count) {
  if (count < 1) return;
  const TSpan* last = spans_.empty() ? nullptr : &spans_.back();
  const int64_t n = last ? int64_t(count_ - last->First) : 0;  // reads in the last span
  if (!last || read.File != last->First_Read.File || int64_t(read.Frame) != last->First_Read.Frame + n ||
      int64_t(read.Slice) != last->First_Read.Slice + n)
    spans_.push_back({read, count_});
  count_ += size_t(count);
}

TSlice_Read TSlice_Reads::operator[](size_t k) const {
  const auto after =
      std::upper_bound(spans_.begin(), spans_.end(), k, [](size_t i, const TSpan& span) { return i < span.First; });
  const TSpan& span = *(after - 1);
  const int32_t n = int32_t(k - span.First);
  return {span.First_Read.File, span.First_Read.Frame + n, span.First_Read.Slice + n};
}

bool TSlice_Reads::In_Slice_Order() const {
  for (const TSpan& span : spans_)
    if (span.First_Read.Slice < 0 || size_t(span.First_Read.Slice) != span.First) return false;
  return true;
}

bool Load_Slices(const TSlice_Load& load, TSlice_Outcomes& outcomes, const TConsume_Read& consume) {
  TSlice_Loader loader(load, outcomes);
  return loader.Run(consume);
}

bool T_DICOM_Data::Run_Slice_Load(const TSlice_Load& load, TSlice_Outcomes& outcomes, const TConsume_Read& consume) {
  struct TIn_Flight {
    bool& flag;
    ~TIn_Flight() { flag = false; }
  } in_flight{slices_in_flight_};
  slices_in_flight_ = true;
  return Load_Slices(load, outcomes, consume);
}

}  // namespace qrn
