// The GPU presenter's rules over a scripted fake GPU: surface acquisition,
// rebuilds after lost surfaces, the fall to the CPU presenter, scratch
// budget growth and give-up, and the size clamps with their messages.
#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "viewer/present/gpu_presenter.hpp"

namespace viewer::present {
namespace {

// The test's plan for the fake GPU and its record of the calls made. It is shared by pointer
// because the presenter owns the fake, and presenters made by a rebuild go on with the same script
// and counts.
struct Script {
  std::deque<AcquireOutcome> acquires;  // empty: Success
  // Returned once `acquires` has run out, so a lasting condition takes one assignment instead of a
  // long queue.
  AcquireOutcome steady = AcquireOutcome::Success;
  // Each measured render reports this (empty: fits), and consumes it.
  std::deque<ScratchReport> reports;
  std::deque<std::string> render_errors;  // consumed per render call, "" is success
  std::uint32_t max_dim = 16384;
  // What a read-back of the source texture gives (empty: a failed read).
  std::vector<std::uint32_t> source_pixels;
  // What happened.
  int configures = 0;
  // Kept in call order: back() is the latest size, and the length tells how often the call was
  // made.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> configured_sizes;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> doc_textures;
  int uploads = 0;
  int renders = 0;
  int measured_renders = 0;
  int presents = 0;
  // One entry per render call, so a test can follow how the budgets grew from one attempt to the
  // next.
  std::vector<ScratchBudgets> render_budgets;
};

// Carries out the script. Surface, source, document, upload and present calls succeed and at most
// leave a record; failures come from acquire(), render() and read_source(). The bounds of the
// presenter's policy are thereby tested without a device.
class FakeGpu final : public GpuBackend {
 public:
  explicit FakeGpu(std::shared_ptr<Script> script) : s_(std::move(script)) {}
  std::uint32_t max_texture_dim() const override { return s_->max_dim; }
  std::expected<void, PresentError> configure_surface(std::uint32_t w, std::uint32_t h, bool) override {
    ++s_->configures;
    s_->configured_sizes.emplace_back(w, h);
    return {};
  }
  std::expected<void, PresentError> ensure_source(std::uint32_t, std::uint32_t) override { return {}; }
  std::expected<void, PresentError> ensure_doc_texture(std::uint32_t w, std::uint32_t h) override {
    s_->doc_textures.emplace_back(w, h);
    return {};
  }
  std::expected<void, PresentError> upload_doc(FrameView, std::uint32_t, std::uint32_t) override {
    ++s_->uploads;
    return {};
  }
  std::expected<std::optional<ScratchReport>, PresentError> render(const render::GpuScene&,
                                                                  const ScratchBudgets& budgets,
                                                                  render::SceneColour,
                                                                  bool with_report) override {
    // Counted and recorded before a scripted error is looked at, so failed attempts appear in the
    // record as well.
    ++s_->renders;
    s_->render_budgets.push_back(budgets);
    // Errors are taken before reports: a failing render leaves the report queue untouched.
    if (!s_->render_errors.empty()) {
      std::string error = s_->render_errors.front();
      s_->render_errors.pop_front();
      if (!error.empty()) return std::unexpected(present_error(PresentErrorKind::Unsupported, error));
    }
    // Success without a report inside: the render went well and was not measured.
    if (!with_report) return std::optional<ScratchReport>{};
    ++s_->measured_renders;
    // A default report stands for a render that stayed within its budgets.
    if (s_->reports.empty()) return std::optional<ScratchReport>{ScratchReport{}};
    ScratchReport r = s_->reports.front();
    s_->reports.pop_front();
    return std::optional<ScratchReport>{r};
  }
  AcquireOutcome acquire() override {
    if (s_->acquires.empty()) return s_->steady;
    const AcquireOutcome o = s_->acquires.front();
    s_->acquires.pop_front();
    return o;
  }
  std::expected<void, PresentError> blit_and_present() override {
    ++s_->presents;
    return {};
  }
  std::expected<std::vector<std::uint32_t>, PresentError> read_source() override {
    // An empty picture doubles as the failure switch, so a test makes the read-back fail by
    // clearing source_pixels.
    if (s_->source_pixels.empty()) return std::unexpected(present_error(PresentErrorKind::NotReady, "poll timed out"));
    return s_->source_pixels;
  }

 private:
  std::shared_ptr<Script> s_;
};

// Collects what would go to standard error and to the journal, in order, so that tests can compare
// exact text and count events by name.
struct Said {
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, nlohmann::json>> events;
  std::size_t count(std::string_view event) const {
    std::size_t n = 0;
    for (const auto& e : events) n += e.first == event ? 1 : 0;
    return n;
  }
};

GpuPresenterBox fake_presenter(const std::shared_ptr<Script>& script, const std::shared_ptr<Said>& said) {
  // Both sinks hold the shared pointer by value, so the record lives as long as any presenter that
  // may still speak, and several presenters can write into one record.
  PresentSink sink{[said](std::string_view line) { said->lines.emplace_back(line); },
                   [said](std::string_view event, nlohmann::json fields) {
                     said->events.emplace_back(std::string(event), std::move(fields));
                   }};
  return GpuPresenterBox(new GpuPresenter(std::make_unique<FakeGpu>(script),
                                          {"fake", "Vulkan", "DiscreteGpu"}, false, std::move(sink)));
}

// Has static lifetime because the frame view made from it stores its address and outlives the
// helper below.
const std::uint32_t kDocPixel = 0xFFFFFFFF;

// The smallest layer input that makes a frame: a document of one pixel at the origin. `dirty`
// decides whether the image counts as changed.
LayersInput doc_only(bool dirty = true) {
  LayersInput input;
  input.doc = {&kDocPixel, 1, 1, 1};
  input.doc_dirty = dirty;
  return input;
}

TEST(AcquireSurfaceTexture, OutcomesTable) {
  struct Case {
    AcquireOutcome outcome;
    bool presented;
    const char* line;  // start of the stderr line, or nullptr
    const char* kind;  // gpu_surface_error kind, or nullptr
    bool lost_pending;
    bool reconfigured;
  };
  // Success and Suboptimal show the frame; the other outcomes drop it. Outdated reconfigures the
  // surface on the spot, while Lost just raises lost_pending and leaves the rebuild to
  // present_fallback(). Occluded is silent, and Outdated reaches the journal but not standard
  // error.
  const Case cases[] = {
      {AcquireOutcome::Success, true, nullptr, nullptr, false, false},
      {AcquireOutcome::Suboptimal, true, nullptr, nullptr, false, false},
      {AcquireOutcome::Timeout, false, "present: GPU surface timeout (lần 1) — bỏ khung này", "timeout",
       false, false},
      {AcquireOutcome::Occluded, false, nullptr, nullptr, false, false},
      {AcquireOutcome::Outdated, false, nullptr, "outdated", false, true},
      {AcquireOutcome::Lost, false, "present: GPU surface lost (lần 1/3) — dựng lại", "lost", true, false},
      {AcquireOutcome::Validation, false, "present: GPU surface validation error (lần 1) — bỏ khung này",
       "validation", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    auto script = std::make_shared<Script>();
    auto said = std::make_shared<Said>();
    GpuPresenterBox gpu = fake_presenter(script, said);
    gpu_reconfigure(*gpu, 300, 200);
    // Taken after the first sizing, so the difference further down counts what the outcome itself
    // caused.
    const int configures = script->configures;
    said->events.clear();
    // One scripted outcome, then Success: a second acquire within the same frame would succeed and
    // show up as a present that the dropped cases do not expect.
    script->acquires = {c.outcome};
    present_layers(*gpu, doc_only());
    EXPECT_EQ(script->presents, c.presented ? 1 : 0);
    if (c.line != nullptr) {
      // An ASSERT, because the next line indexes the vector.
      ASSERT_EQ(said->lines.size(), 1u);
      EXPECT_EQ(said->lines[0], c.line);
    } else {
      // The text after << is evaluated only when the check fails, and then there is a first line
      // to show.
      EXPECT_TRUE(said->lines.empty()) << said->lines[0];
    }
    EXPECT_EQ(said->count("gpu_surface_error"), c.kind != nullptr ? 1u : 0u);
    if (c.kind != nullptr) {
      EXPECT_EQ(said->events.back().second["kind"], c.kind);
    }
    EXPECT_EQ(gpu->lost_pending, c.lost_pending);
    EXPECT_FALSE(gpu->failed->load());
    EXPECT_EQ(script->configures - configures, c.reconfigured ? 1 : 0);
    EXPECT_TRUE(gpu->configured);
  }
}

TEST(AcquireSurfaceTexture, RepeatedErrorsSpeakOnTheFirstAndEverySixtieth) {
  auto script = std::make_shared<Script>();
  auto said = std::make_shared<Said>();
  GpuPresenterBox gpu = fake_presenter(script, said);
  script->steady = AcquireOutcome::Timeout;
  // The count of 120 covers the first message and two multiples of sixty, so both parts of the
  // rule are seen.
  for (int i = 0; i < 120; ++i) acquire_surface_texture(*gpu);
  EXPECT_EQ(said->lines, (std::vector<std::string>{"present: GPU surface timeout (lần 1) — bỏ khung này",
                                                   "present: GPU surface timeout (lần 60) — bỏ khung này",
                                                   "present: GPU surface timeout (lần 120) — bỏ khung này"}));
  // A success resets the loss counter, never the time-out counter.
  script->steady = AcquireOutcome::Success;
  acquire_surface_texture(*gpu);
  // The successful acquire neither adds to the count nor clears it.
  EXPECT_EQ(gpu->counters.timeouts, 120u);
}

// A CPU presenter needs a window with a framebuffer: SDL's dummy video
// driver gives one without a display.
struct DummyVideo {
  SDL_Window* window = nullptr;
  DummyVideo() {
    // The driver is chosen while the video subsystem starts, so the variable must be set before
    // the call below.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      // On any failure `window` stays null, and the tests that need it skip themselves.
      window = SDL_CreateWindow("t", 0, 0, 64, 48, 0);
    }
  }
  ~DummyVideo() {
    // The window has to go before the subsystem that made it.
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

TEST(PresentFallback, LostSurfacesRebuildThreeTimesThenTheFourthGoesToTheCpu) {
  DummyVideo video;
  if (video.window == nullptr) GTEST_SKIP() << "SDL's dummy video driver did not start: " << SDL_GetError();
  auto script = std::make_shared<Script>();
  // The rebuilt presenters share this script, so their surfaces are lost as well and the losses
  // follow one another without a break.
  script->steady = AcquireOutcome::Lost;
  auto said = std::make_shared<Said>();
  int rebuilds = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rebuilt_sizes;
  // Declared before it is assigned because the lambda calls itself: each rebuilt presenter needs a
  // rebuild hook of its own. The hooks refer to locals of this test, so `presenter` is declared
  // after them and destroyed before them.
  std::function<GpuPresenterBox()> make;
  make = [&] {
    GpuPresenterBox gpu = fake_presenter(script, said);
    gpu->rebuild = [&](bool, bool) -> std::expected<GpuPresenterBox, PresentError> {
      ++rebuilds;
      return make();
    };
    gpu->make_cpu = [&] { return CpuPresenter::create(video.window); };
    return gpu;
  };
  Presenter presenter;
  presenter.kind = PresentKind::Gpu;
  presenter.gpu = make();
  gpu_reconfigure(*presenter.gpu, 640, 480);
  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(presenter.kind, PresentKind::Gpu);
    // The two halves of showing a frame are called separately here, so that the flags can be read
    // after the drawing and before the fallback acts on them.
    present_layers(*presenter.gpu, doc_only());
    // The count belongs to the run of losses and not to one presenter: it reaches 4 over four
    // different objects. Up to 3 a rebuild is pending; the fourth loss sets `failed` instead.
    EXPECT_EQ(presenter.gpu->counters.lost, static_cast<std::uint32_t>(frame));
    EXPECT_EQ(presenter.gpu->lost_pending, frame <= 3);
    EXPECT_EQ(presenter.gpu->failed->load(), frame == 4);
    present_fallback(presenter);
    if (frame <= 3) {
      ASSERT_EQ(presenter.kind, PresentKind::Gpu);
      // The new presenter keeps the count and is configured at the old size.
      EXPECT_EQ(presenter.gpu->counters.lost, static_cast<std::uint32_t>(frame));
      EXPECT_TRUE(presenter.gpu->configured);
      EXPECT_EQ(script->configured_sizes.back(), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    }
  }
  // The fourth loss makes no further rebuild; it goes straight to make_cpu, and the GPU presenter
  // is released.
  EXPECT_EQ(rebuilds, 3);
  EXPECT_EQ(presenter.kind, PresentKind::Cpu);
  EXPECT_FALSE(presenter.gpu);
  EXPECT_EQ(said->lines.back(),
            "present: GPU báo lỗi không phục hồi được — hạ hẳn về --cpu-present từ khung này");
  EXPECT_EQ(said->lines[0], "present: GPU surface lost (lần 1/3) — dựng lại");
  // Index 3 being the fourth loss shows that the rebuilds between them print nothing. The loss
  // line comes before the fall to the CPU is announced.
  EXPECT_EQ(said->lines[3], "present: GPU surface lost (lần 4/3) — dựng lại");
  EXPECT_EQ(script->presents, 0) << "no frame with a lost surface is shown";
}

// One grey pixel shown in a window of another size: the presenter takes the
// window's size (not the pixel's) and the whole window is grey.
TEST(PresentInWindow, OnePixelFillsTheWindowAtTheWindowsSize) {
  const std::uint32_t grey = kPresentBackground;
  {
    auto script = std::make_shared<Script>();
    auto said = std::make_shared<Said>();
    Presenter presenter;
    presenter.kind = PresentKind::Gpu;
    presenter.gpu = fake_presenter(script, said);
    // Starts at another size, so that 900 x 700 below can only come from present_in_window().
    gpu_reconfigure(*presenter.gpu, 640, 480);
    const Presented shown = present_in_window(presenter, 900, 700, {&grey, 1, 1, 1});
    EXPECT_TRUE(shown.gpu_composed);
    ASSERT_FALSE(script->configured_sizes.empty());
    EXPECT_EQ(script->configured_sizes.back(), (std::pair<std::uint32_t, std::uint32_t>{900, 700}));
    // The document texture keeps the frame's own size although the surface took the window's.
    EXPECT_EQ(script->doc_textures.back(), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
    EXPECT_EQ(script->presents, 1);
  }
  DummyVideo video;
  if (video.window == nullptr) GTEST_SKIP() << "SDL's dummy video driver did not start: " << SDL_GetError();
  auto cpu = CpuPresenter::create(video.window);
  ASSERT_TRUE(cpu) << display(cpu.error());
  Presenter presenter;
  presenter.kind = PresentKind::Cpu;
  presenter.cpu = *cpu;
  // The window is painted white first, so a pixel that the grey frame failed to repaint stands
  // out.
  const std::vector<std::uint32_t> white(64 * 48, 0x00FFFFFF);
  present(presenter, {white.data(), 64, 48, 64});
  present_in_window(presenter, 64, 48, {&grey, 1, 1, 1});
  EXPECT_EQ(presenter.cpu->width(), 64u);
  EXPECT_EQ(presenter.cpu->height(), 48u);
  SDL_Surface* surface = SDL_GetWindowSurface(video.window);
  ASSERT_NE(surface, nullptr);
  std::size_t not_grey = 0;
  for (int y = 0; y < surface->h; ++y) {
    // The surface's pitch is in bytes, so the row is found through a byte pointer before it is
    // read as words.
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch);
    // The top byte is masked off because it carries no colour.
    for (int x = 0; x < surface->w; ++x) not_grey += (row[x] & 0x00FFFFFFu) != 0x00505050u ? 1 : 0;
  }
  EXPECT_EQ(not_grey, 0u) << "pixels still white after the grey pixel was shown";
}

// Follows the fallback to its end: the rebuild fails, the CPU presenter fails, and the presenter
// is Dead, with one line for each failure.
TEST(PresentFallback, FailedRebuildAndFailedCpuLeaveItDead) {
  auto script = std::make_shared<Script>();
  auto said = std::make_shared<Said>();
  Presenter presenter;
  presenter.kind = PresentKind::Gpu;
  presenter.gpu = fake_presenter(script, said);
  // within() puts its context before the text, which is how "adapter: none" gets into the first
  // line.
  presenter.gpu->rebuild = [](bool, bool) -> std::expected<GpuPresenterBox, PresentError> {
    return std::unexpected(present_error(PresentErrorKind::Unsupported, "none").within("adapter"));
  };
  presenter.gpu->make_cpu = []() -> std::expected<CpuPresenter, PresentError> {
    return std::unexpected(window_failed("", "no framebuffer"));
  };
  // Nothing flagged: nothing changes.
  present_fallback(presenter);
  ASSERT_EQ(presenter.kind, PresentKind::Gpu);
  // Raised by hand in place of a lost surface, so no frame has to be drawn.
  presenter.gpu->lost_pending = true;
  present_fallback(presenter);
  EXPECT_EQ(presenter.kind, PresentKind::Dead);
  EXPECT_EQ(
      said->lines,
      (std::vector<std::string>{
          "present: dựng lại GPU thất bại (adapter: none) — chuyển hẳn CPU",
          "present: --cpu-present cũng thất bại (no framebuffer) — không còn đường present nào, bỏ khung"}));
}

TEST(PresentLayers, RenderFailuresAndUncapturedErrorsDropTheFrame) {
  auto script = std::make_shared<Script>();
  auto said = std::make_shared<Said>();
  GpuPresenterBox gpu = fake_presenter(script, said);
  // Measured renders fail, and so does the plain retry: four frames.
  for (int i = 0; i < 8; ++i) script->render_errors.push_back("VK_ERROR_DEVICE_LOST");
  for (int frame = 1; frame <= 4; ++frame) present_layers(*gpu, doc_only());
  EXPECT_EQ(script->presents, 0);
  // Four and not eight: a measured render and its plain retry are one failure of one frame.
  EXPECT_EQ(gpu->counters.render_failures, 4u);
  EXPECT_TRUE(gpu->failed->load()) << "more than three failures in a row";
  EXPECT_EQ(
      said->lines[0],
      "present_layers: vkquad render_to_texture lỗi (lần 1, VK_ERROR_DEVICE_LOST) — bỏ khung này, giữ nguyên "
      "nội dung cũ trên màn hình");
  EXPECT_EQ(said->count("gpu_bump_fallback"), 1u) << "the same error is journalled once";

  // An uncaptured error during a render that succeeded: not presented.
  auto script2 = std::make_shared<Script>();
  // The first presenter has already failed for good, so the second part needs a new one. The
  // record is shared, hence the clearing of the lines below.
  GpuPresenterBox other = fake_presenter(script2, said);
  said->lines.clear();
  // One character over the limit: the journal keeps 500 and adds an ellipsis.
  on_gpu_uncaptured_error(*other, std::string(501, 'x'));
  EXPECT_EQ(said->events.back().first, "gpu_uncaptured_error");
  EXPECT_EQ(said->events.back().second["message"], std::string(500, 'x') + "…");
  present_layers(*other, doc_only());
  // Rendering itself succeeds with this script, so the pending error alone holds the frame back.
  EXPECT_EQ(script2->presents, 0);
}

TEST(ScratchBudgets, CandidatesFromTheSurfaceSize) {
  // The second entry equals eight per 16 x 16 block, part blocks counted whole: 63 * 50 * 8 =
  // 25200. For 100 x 100 the same sum gives just 392, and the entry is 16384 instead. The third to
  // fifth entries are four times the second, the last sixteen times.
  EXPECT_EQ(candidate_budgets(1000, 800),
            (ScratchBudgets{65536, 25200, 100800, 100800, 100800, 65536, 403200}));
  EXPECT_EQ(candidate_budgets(100, 100), (ScratchBudgets{65536, 16384, 65536, 65536, 65536, 65536, 262144}));
  EXPECT_EQ(candidate_budgets(1024, 768), (ScratchBudgets{65536, 24576, 98304, 98304, 98304, 65536, 393216}));
  auto script = std::make_shared<Script>();
  auto said = std::make_shared<Said>();
  GpuPresenterBox gpu = fake_presenter(script, said);
  gpu_reconfigure(*gpu, 1000, 800);
  gpu_reconfigure(*gpu, 100, 100);
  EXPECT_EQ(*gpu->budgets, candidate_budgets(1000, 800)) << "budgets never shrink";
  // The same budgets can be read without the presenter at hand, and they did not follow the
  // smaller size either.
  EXPECT_EQ(current_scratch_budgets(), candidate_budgets(1000, 800));
}

TEST(ScratchBudgets, GrowthRetriesAndGivesUpOncePerRun) {
  auto script = std::make_shared<Script>();
  auto said = std::make_shared<Said>();
  GpuPresenterBox gpu = fake_presenter(script, said);
  gpu_reconfigure(*gpu, 100, 100);
  const ScratchBudgets start = *gpu->budgets;
  ScratchReport over;
  // Use equal to the budget still fits, so the one entry raised below is the only overflow.
  over.used = start;
  over.used[1] = start[1] * 5;  // tiles: more than two doublings give
  // Frame 1: three renders, grown twice, then presented with the give-up.
  script->reports = {over, over, over};
  present_layers(*gpu, doc_only());
  EXPECT_EQ(script->measured_renders, 3);
  EXPECT_EQ(script->presents, 1);
  EXPECT_EQ(gpu->budgets->at(1), start[1] * 4) << "the third growth is not stored";
  // Index 0 is the render with the starting budgets; the next two ran with the doubled and the
  // quadrupled one, both still short of five times the start.
  EXPECT_EQ(script->render_budgets[1][1], start[1] * 2);
  EXPECT_EQ(script->render_budgets[2][1], start[1] * 4);
  EXPECT_EQ(said->count("gpu_bump_grow"), 2u);
  EXPECT_EQ(said->count("gpu_bump_give_up"), 1u);
  // `attempts` counts renders, not growths: three renders with two growths between them.
  EXPECT_EQ(said->events[said->events.size() - 1].second["attempts"], 3);
  EXPECT_EQ(said->lines.back(),
            "present_layers: gpu_bump_give_up sau 3 lượt vẽ — giữ khung hiện tại (có thể thiếu một phần), "
            "ngân sách "
            "bump-buffer vẫn không đủ");
  // Frame 2 overflows again: the message again, the event not.
  over.used[1] = gpu->budgets->at(1) * 5;
  // The overflow was worked out from the stored budget, which frame 1 left at four times the
  // start. The old figure, five times the start, would fit after a single doubling.
  script->reports = {over, over, over};
  present_layers(*gpu, doc_only());
  EXPECT_EQ(said->count("gpu_bump_give_up"), 1u);
  // A fitting frame ends the run; the next give-up is journalled again.
  present_layers(*gpu, doc_only());
  // The fitting frame between the two used an empty report queue; it clears the mark that kept
  // frame 2's give-up out of the journal.
  over.used[1] = gpu->budgets->at(1) * 5;
  script->reports = {over, over, over};
  present_layers(*gpu, doc_only());
  EXPECT_EQ(said->count("gpu_bump_give_up"), 2u);
}

TEST(ScratchBudgets, GrowthJournalNamesWhatGrew) {
  auto script = std::make_shared<Script>();
  auto said = std::make_shared<Said>();
  GpuPresenterBox gpu = fake_presenter(script, said);
  gpu_reconfigure(*gpu, 100, 100);
  const ScratchBudgets start = *gpu->budgets;
  ScratchReport over;
  over.used = start;
  // Entries 2 and 4 go over by one, which is enough for a full doubling; they are the ones the
  // journal calls "lines" and "segments".
  over.used[2] = start[2] + 1;
  over.used[4] = start[4] + 1;
  // A single report: the retry finds the queue empty and fits, which makes two measured renders.
  script->reports = {over};
  present_layers(*gpu, doc_only());
  EXPECT_EQ(script->measured_renders, 2) << "grown once, then fitted";
  ASSERT_EQ(said->count("gpu_bump_grow"), 1u);
  for (const auto& [event, fields] : said->events) {
    if (event != "gpu_bump_grow") continue;
    EXPECT_EQ(fields["which"], nlohmann::json::array({"lines", "segments"}));
    EXPECT_EQ(fields["failed"], 0);
  }
  EXPECT_EQ(gpu->budgets->at(2), start[2] * 2);
  EXPECT_EQ(gpu->counters.frames_since_change, 0u) << "a growth restarts the count";
  EXPECT_TRUE(gpu->last_used_mb.has_value());
}

TEST(ScratchBudgets, AtTheCeilingNothingGrowsAndNothingIsSaid) {
  auto script = std::make_shared<Script>();
  auto said = std::make_shared<Said>();
  GpuPresenterBox gpu = fake_presenter(script, said);
  gpu_reconfigure(*gpu, 100, 100);
  // Set directly, because reaching the ceilings by doubling would take many frames.
  gpu->budgets = kBudgetCeilings;
  ScratchReport over;
  over.used = kBudgetCeilings;
  // Over by one, yet doubling cannot raise an entry that is already at its ceiling. So there is no
  // retry, and the frame is shown as it is.
  over.used[0] += 1;
  script->reports = {over};
  present_layers(*gpu, doc_only());
  EXPECT_EQ(script->measured_renders, 1);
  EXPECT_EQ(script->presents, 1);
  EXPECT_TRUE(said->lines.empty());
  EXPECT_EQ(said->count("gpu_bump_grow") + said->count("gpu_bump_give_up"), 0u);
}

TEST(ScratchBudgets, MeasuredOnTheFirstEightFramesAndEverySixtieth) {
  auto script = std::make_shared<Script>();
  auto said = std::make_shared<Said>();
  GpuPresenterBox gpu = fake_presenter(script, said);
  std::vector<std::uint32_t> measured_at;
  for (int frame = 0; frame < 130; ++frame) {
    // Read before the frame, since this is the value that decides whether the frame is measured; a
    // plain frame adds one to it.
    const std::uint32_t before = gpu->counters.frames_since_change;
    const int measured = script->measured_renders;
    present_layers(*gpu, doc_only(false));
    if (script->measured_renders != measured) measured_at.push_back(before);
  }
  // Eight frames, 0 to 7, and then multiples of 60; 130 frames reach two of those.
  EXPECT_EQ(measured_at, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 60, 120}));
  // A new document stamp starts the count again.
  LayersInput input = doc_only(false);
  input.has_doc_stamp = true;
  input.doc_stamp = 7;
  present_layers(*gpu, input);
  // The new stamp sets the count to 0 and this frame adds one. Without it the count would stand at
  // 131.
  EXPECT_EQ(gpu->counters.frames_since_change, 1u);
}

TEST(SizeClamps, WindowAndDocumentImageAgainstTheLimits) {
  struct Case {
    std::uint32_t limit;
    std::uint32_t window_w;
    std::uint32_t doc_w;
    std::vector<std::string> lines;
    std::vector<std::string> reasons;
  };
  // Two separate limits meet here. With a device limit of 8192 window and document are both cut to
  // it, and the reason is the device. With 16384 the window of 9000 fits, while the document still
  // stops at the atlas limit of 8192. At 800 neither limit applies.
  const std::vector<Case> cases = {
      {8192,
       9000,
       9000,
       {"present: cửa sổ 9000x700 vượt max_texture_dimension_2d=8192 của GPU — kẹp còn 8192x700, ảnh có thể "
        "lệch "
        "góc (build_matched_frame)",
        "present: ảnh tài liệu 9000x7000 vượt max_texture_dimension_2d=8192 của GPU — kẹp còn 8192x7000, ảnh "
        "có "
        "thể bị cắt (ensure_doc_override)"},
       {"max_texture_dim"}},
      {16384,
       9000,
       9000,
       {"present: ảnh tài liệu 9000x7000 vượt giới hạn atlas ảnh của vkquad (MAX_DOC_OVERRIDE_DIM=8192) — "
        "kẹp còn "
        "8192x7000, PHẦN THỪA sẽ không hiện (cửa sổ quá lớn cho GPU)"},
       {"atlas_limit"}},
      {16384, 800, 800, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    auto script = std::make_shared<Script>();
    script->max_dim = c.limit;
    auto said = std::make_shared<Said>();
    GpuPresenterBox gpu = fake_presenter(script, said);
    // The fake never reads the pixels: one word stands for the image.
    LayersInput input;
    input.doc = {&kDocPixel, c.doc_w, 7000, c.doc_w};
    input.doc_dirty = true;
    // The second round repeats the same sizes, so a message or event that was not held back would
    // turn up twice.
    for (int frame = 0; frame < 2; ++frame) {
      gpu_reconfigure(*gpu, c.window_w, 700);
      present_layers(*gpu, input);
    }
    EXPECT_EQ(said->lines, c.lines) << "each said once per presenter";
    std::vector<std::string> reasons;
    for (const auto& [event, fields] : said->events) {
      if (event == "gpu_doc_override_clamp") {
        reasons.push_back(fields["reason"]);
        EXPECT_EQ(fields["clamped_w"], 8192);
        // The height of 7000 is under both limits and comes through unchanged; the sides are
        // clamped separately.
        EXPECT_EQ(fields["clamped_h"], 7000);
      }
    }
    EXPECT_EQ(reasons, c.reasons);
    ASSERT_EQ(script->doc_textures.size(), 1u) << "made once, at the clamped size";
    EXPECT_EQ(script->doc_textures[0].first, std::min<std::uint32_t>(c.doc_w, 8192));
    // The surface obeys the device limit alone: 9000 stays 9000 under a limit of 16384.
    EXPECT_EQ(script->configured_sizes.back().first, std::min(c.window_w, c.limit));
  }
}

TEST(PresentLayers, AnUnchangedDocumentImageIsNotUploadedAgain) {
  auto script = std::make_shared<Script>();
  auto said = std::make_shared<Said>();
  GpuPresenterBox gpu = fake_presenter(script, said);
  // The return value tells whether the picture was uploaded, not whether a frame was shown: the
  // second call returns false and still presents.
  EXPECT_TRUE(present_layers(*gpu, doc_only(true)));
  EXPECT_FALSE(present_layers(*gpu, doc_only(false)));
  EXPECT_EQ(script->uploads, 1);
  EXPECT_EQ(script->presents, 2);
}

TEST(DiagTextPrefix, CountsScalarValues) {
  // Three characters but six bytes in UTF-8: a limit counted in bytes would cut this one, possibly
  // inside a character. Text of exactly the limit gets no ellipsis.
  EXPECT_EQ(diag_text_prefix("đếm", 3), "đếm");
  EXPECT_EQ(diag_text_prefix("đếm được", 3), "đếm…");
  EXPECT_EQ(diag_text_prefix(std::string(500, 'a'), 500), std::string(500, 'a'));
}

TEST(ResizeProbe, ComparesOnePixelAndSpeaksOnNewSizesMismatchesAndFailures) {
  auto script = std::make_shared<Script>();
  auto said = std::make_shared<Said>();
  GpuPresenterBox presenter = fake_presenter(script, said);
  // A 100 × 80 surface; the document picture 60 × 50 at (10, 5): the probe
  // point is (30, 35), the picture's (20, 30).
  std::vector<std::uint32_t> doc(60 * 50, 0xFF2040C0);
  // Black everywhere except at the probe point, so reading any other pixel would give a mismatch.
  script->source_pixels.assign(100 * 80, 0xFF000000);
  // Row 35 of a surface 100 wide, column 30. The channels are 42, 58 and 176 against the
  // document's 32, 64 and 192, so they differ by 10, 6 and 16.
  script->source_pixels[35 * 100 + 30] = 0xFF2A3AB0;  // each channel within 23
  gpu_reconfigure(*presenter, 100, 80);
  ensure_src(*presenter, 100, 80);
  LayersInput input;
  input.doc = {doc.data(), 60, 50, 60};
  input.doc_x = 10;
  input.doc_y = 5;

  // Returns the lines of a single step by clearing the earlier ones first. Events are not cleared,
  // so their counts run over the whole test.
  const auto lines_after = [&](auto&& step) {
    said->lines.clear();
    step();
    return said->lines;
  };
  const std::vector<std::string> first = lines_after([&] { gpu_resize_probe(*presenter, input); });
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(
      first[0],
      "gpu_resize_probe: size=100x80 doc_offset=(10, 5) point=(30,35) gpu_px=(42, 58, 176) doc_px=(32, 64, "
      "192) match=true");
  EXPECT_TRUE(lines_after([&] { gpu_resize_probe(*presenter, input); }).empty())
      << "same size, matching: quiet until the 30th";

  // 56 against 32 is one more than the tolerance of 23. The other two channels match exactly, so
  // one channel is enough for a mismatch.
  script->source_pixels[35 * 100 + 30] = 0xFF3840C0;  // red off by 24
  const std::vector<std::string> mismatch = lines_after([&] { gpu_resize_probe(*presenter, input); });
  ASSERT_EQ(mismatch.size(), 1u);
  EXPECT_TRUE(mismatch[0].ends_with("gpu_px=(56, 64, 192) doc_px=(32, 64, 192) match=false")) << mismatch[0];
  // The count of one also covers the two matching probes before it, which left no such event.
  ASSERT_EQ(said->count("gpu_resize_probe_mismatch"), 1u);
  EXPECT_EQ(said->events.back().second["gpu_r"], 56);
  EXPECT_EQ(said->events.back().second["point_y"], 35);

  input.doc_y = 60;  // the point (30, 90) lies below the surface
  const std::vector<std::string> outside = lines_after([&] { gpu_resize_probe(*presenter, input); });
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_EQ(
      outside[0],
      "gpu_resize_probe: size=100x80 doc_offset=(10, 60) doc=60x50 — điểm thăm dò (30,90) NGOÀI surface, bỏ "
      "qua khung này");

  // Brings the point back inside the surface; otherwise the message about a point outside would
  // hide the failed read that is tested next.
  input.doc_y = 5;
  script->source_pixels.clear();
  EXPECT_EQ(
      lines_after([&] { gpu_resize_probe(*presenter, input); }),
      std::vector<std::string>{"gpu_resize_probe: size=100x80 — doc lai src that bai (timeout/poll loi)"});
}

}  // namespace
}  // namespace viewer::present
