#include "transient_graph/trans_gr.h"

#include <string>
#include <utility>
#include <vector>

#include "graph_shared/form.h"
#include "graph_shared/graph.h"
#include "graph_shared/kit.h"
#include "platform/dos/dos.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"
#include "transient_graph/files.h"
#include "transient_graph/graph_style.h"
#include "transient_graph/pictures.h"
#include "transient_graph/report.h"
#include "transient_graph/runs.h"
#include "transient_graph/screen_tables.h"
#include "transient_graph/tuning.h"

namespace looplab::transient_graph {

using namespace looplab::text::literals;
namespace gs = looplab::graph_shared;
namespace scr = looplab::screen;
using gs::MenuItems;

// Besides inputs and results it holds the menu positions and the switches for PI_D and I_PD.
// RunTransGr resets it at the start, so nothing put here earlier survives into the program.
TransGr st;

namespace {

// Copies the bytes without recoding: the text stays CP866, one byte to a character, which is what
// lets the code below use string sizes as screen columns.
std::string S(std::string_view cp866) { return std::string(cp866); }

// Lines for the work-order screen: what start-up, a file written or a
// report printed had to say, shown when the screen is drawn next.
std::vector<std::string> pending;
// Where the run's graphs were saved, shown under the results menu.
std::vector<std::string> picture_lines;

const screens::WorkOrderScreen& kWork = screens::kWorkOrder;

// The value column of the calculation parameters is 10 wide: values lose
// decimals, then take the exponent form (" d.dddE+dd"), to keep within it.
std::string NarrowRealText(Real v) { return gs::RealTextWithin(v, 9, 10); }

// ---- work-order screen -------------------------------------------------------

void DrawWorkOrder() {
    // The menu is opened last so that its window and colours are the current ones when the menu is
    // run.
    gs::Open(kWork.screen);
    gs::Open(kWork.menu);
}

// Lines in red on the work-order screen, below the menu; the menu's window
// and colours are taken back afterwards.
void SayOnWorkOrder(const std::vector<std::string>& lines, int first = 0) {
    // The window and colours in force are noted first, because placing text by screen coordinates
    // needs the full 80 by 25 window.
    const scr::TextWindow w = scr::current_window();
    const int attr = scr::gettextattr();
    scr::window(1, 1, 80, 25);
    // Lines that would fall below the message area are dropped, and longer ones are cut at its
    // width, so a message cannot run over the rest of the screen. A first of 2 would leave the top
    // two message rows untouched.
    for (std::size_t i = 0; i < lines.size() && first + int(i) < kWork.message_rows; ++i) {
        scr::gotoxy(kWork.message_x, kWork.message_row + first + int(i));
        gs::SetColors(kWork.message_background, kWork.message_foreground);
        scr::cputs(lines[i].substr(0, std::size_t(kWork.message_width)));
    }
    scr::window(w.x1, w.y1, w.x2, w.y2);
    scr::textattr(attr);
}

// Blanks the whole message area, full width on each row. Without this, a short refusal written
// over a longer message would leave the tail of the old one standing.
void ClearWorkOrderLines() {
    const scr::TextWindow w = scr::current_window();
    const int attr = scr::gettextattr();
    scr::window(1, 1, 80, 25);
    gs::SetColors(kWork.cleared_background, kWork.cleared_foreground);
    for (int i = 0; i < kWork.message_rows; ++i) {
        scr::gotoxy(kWork.message_x, kWork.message_row + i);
        scr::cputs(std::string(std::size_t(kWork.message_width), ' '));
    }
    scr::window(w.x1, w.y1, w.x2, w.y2);
    scr::textattr(attr);
}

// Starts from the plain item texts and then swaps in the marked ones, so switching a controller
// off removes its mark. It runs before each showing of the menu, which is how a press of the space
// bar shows without a redraw.
void FillWorkItems() {
    gs::SetMenuItems(kWork.items);
    if (st.PI_D_enabled) MenuItems[3] = S(kWork.pi_d_marked);
    if (st.I_PD_enabled) MenuItems[4] = S(kWork.i_pd_marked);
}

// Leaves the window at full screen and the hint's colours set. The work order is redrawn after the
// screens this hint is for, and that opens the menu's window again.
void EscHint() {
    const gs::Line& h = kWork.esc_hint;
    scr::window(1, 1, 80, 25);
    gs::SetColors(h.background, h.foreground);
    scr::gotoxy(h.x, h.y);
    scr::cputs(h.text);
}

// Successful saves stay silent. A failure cannot be shown at once, since the redraw that follows
// the edit would cover it.
void Remember(const FileStatus& saved) {
    if (!saved.ok()) pending.push_back(saved.line);
}

// ---- the run ----------------------------------------------------------------

// The runs' progress, kept while they are made and shown in the run
// window once every run could be: a refused calculation leaves the
// work-order screen as it was.
struct RunProgress final : RunsOutput {
    // Which fields count depends on kind: text belongs to kLine, point to kCounter, and kNextRun
    // uses neither.
    struct Step {
        enum { kLine, kCounter, kNextRun } kind;
        std::string text;
        int point = 0;
    };
    std::vector<Step> steps;

    // The text is copied because the view need not stay valid until Show prints it.
    void Line(std::string_view cp866) override { steps.push_back({Step::kLine, std::string(cp866)}); }
    void Counter(int point) override { steps.push_back({Step::kCounter, {}, point}); }
    void NextRun() override { steps.push_back({Step::kNextRun, {}}); }

    // Into the run window, as the runs would have written it: the text
    // window is cleared before each run but the first.
    void Show() const {
        // Steps are replayed in the order they came. Counter steps go to one fixed place, so each
        // number is written over the one before it, while lines follow the cursor.
        for (const Step& s : steps) {
            switch (s.kind) {
            case Step::kLine:
                scr::cputs(s.text);
                scr::putch('\n');
                break;
            case Step::kCounter:
                scr::gotoxy(screens::kRunScreen.counter.x, screens::kRunScreen.counter.y);
                scr::cputs(S(screens::kRunScreen.counter.text) + std::to_string(s.point));
                scr::putch('\n');
                break;
            case Step::kNextRun: scr::clrscr(); break;
            }
        }
    }
};

// Saves the graph on the screen as <stem>-N.png, N the first free.
void SavePicture(const char* stem) {
    const scr::PictureSave r = scr::save_new_picture(stem, 1, 9999);
    switch (r.status) {
    case scr::PictureSave::kSaved: picture_lines.push_back(S("График сохранен в файле "_cp) + r.name); break;
    case scr::PictureSave::kFailed:
        picture_lines.push_back(S("График не сохранен: не удалось записать файл "_cp) + r.name);
        break;
    case scr::PictureSave::kNoFreeName:
        picture_lines.push_back(S("График не сохранен: в папке нет свободного имени"_cp));
        break;
    }
}

// What the graphs of the calculation keep between the keys of tuning, and
// the exact responses of the drawn controllers while they are shown.
GraphTuning tuning;
std::vector<ExactCurves> exact;

void ComputeExact() {
    exact.clear();
    for (const Controller c : DrawnControllers(st)) exact.push_back(ExactFor(st, c));
}

gs::GraphScene Scene(bool setpoint) {
    gs::GraphScene scene;
    std::vector<gs::Curve>& curves = scene.curves;
    gs::GraphStyle& style = scene.style;
    style = TransientGraphStyle();
    const std::vector<Controller> drawn = DrawnControllers(st);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Controller c = drawn[i];
        const TransientResult& r = st.results[std::size_t(c)];
        const bool unbounded = setpoint ? r.setpoint_unbounded : r.disturbance_unbounded;
        const Points& y = setpoint ? r.SetpointResponse : r.DisturbanceResponse;
        // A response without a final value keeps its place (and the others
        // their colours) but shows no points; the panel says why.
        curves.push_back({r.TimeAxis, y, unbounded ? 0 : int(st.params.nt)});
        const int color = gs::CurveColors[curves.size() - 1];
        // The legend names the curves drawn, each in its colour.
        if (!unbounded) style.legend.push_back({S(ControllerName(c)), color});
        if (r.unstable) {
            style.stability.push_back({S(ControllerName(c)) + S(": система"_cp), kVerdictColor});
            style.stability.push_back({S("неустойчива"_cp), kVerdictColor});
        } else if (r.undecided) {
            // Three short lines: the panel is 16 letters wide.
            style.stability.push_back({S(ControllerName(c)) + S(": проверка"_cp), kVerdictColor});
            style.stability.push_back({S("устойчивости"_cp), kVerdictColor});
            style.stability.push_back({S("не удалась"_cp), kVerdictColor});
        }
        if (unbounded) {
            style.notes.push_back({S(ControllerName(c)) + S(": растет"_cp), color});
            style.notes.push_back({S("неограниченно"_cp), color});
        }
        // The curve before the last step, dotted, so that the change is seen.
        if (tuning.has_previous && tuning.previous_controller == c) {
            const TransientResult& p = tuning.previous;
            const bool gone = setpoint ? p.setpoint_unbounded : p.disturbance_unbounded;
            const Points& py = setpoint ? p.SetpointResponse : p.DisturbanceResponse;
            if (!gone) {
                gs::GraphStyle::Overlay o;
                o.x.assign(p.TimeAxis.begin(), p.TimeAxis.begin() + st.params.nt);
                o.y.assign(py.begin(), py.begin() + st.params.nt);
                o.color = color;
                o.pattern = gs::GraphStyle::Overlay::kDotted;
                // The axes follow the curves as they are now.
                o.in_ranges = false;
                style.overlays.push_back(std::move(o));
            }
        }
        // The exact response, dashed; one that runs away is clipped to the
        // plot and leaves the axes to the method's curves.
        if (tuning.exact_shown && i < exact.size() && exact[i].defined && !unbounded &&
            HasExactBeside(st, c, setpoint)) {
            gs::GraphStyle::Overlay o;
            o.x = exact[i].t;
            o.y = setpoint ? exact[i].setpoint : exact[i].disturbance;
            o.color = color;
            o.in_ranges = !r.unstable;
            style.overlays.push_back(std::move(o));
        }
    }
    if (tuning.exact_shown) style.notes = DeviationPanel(st, setpoint, exact), style.notes.insert(style.notes.begin(), {});
    style.top = TuningPanel(st, tuning, setpoint, exact);
    style.help = &screens::kGraphHelp;
    style.on_answer = [setpoint](bool yes) {
        if (yes) SavePicture(setpoint ? kSetpointPicture : kDisturbancePicture);
    };
    return scene;
}

// The graphs' own keys, all in one place: Tab the next controller, "0".."3"
// its setting, Up/Down a step of 10 %, PgUp/PgDn of 1 %, F2 the exact
// responses.  True: the graph is drawn anew.
bool GraphKey(int ch, int ext) {
    const int controllers = int(DrawnControllers(st).size());
    double step = 0;
    if (ch == scr::kTab) {
        tuning.chosen = (tuning.chosen + 1) % controllers;
    } else if (ch >= '0' && ch <= '3') {
        tuning.setting = Setting(ch - '0');
    } else if (ch == 0 && ext == scr::scan::F2) {
        tuning.exact_shown = !tuning.exact_shown;
        if (tuning.exact_shown) {
            st.exact_seen = true;
            ComputeExact();
        }
    } else if (ch == 0 && (ext == scr::scan::Up || ext == scr::scan::Down)) {
        step = ext == scr::scan::Up ? 0.1 : -0.1;
    } else if (ch == 0 && (ext == scr::scan::PgUp || ext == scr::scan::PgDn)) {
        step = ext == scr::scan::PgUp ? 0.01 : -0.01;
    } else {
        return false;
    }
    tuning.used = true;
    if (step != 0) {
        TuningStep(st, tuning, step);
        if (tuning.exact_shown) ComputeExact();
    }
    return true;
}

gs::GraphStatus Graph(bool setpoint) {
    const gs::GraphAnswer a = gs::GraphWindow([setpoint] { return Scene(setpoint); }, "t",
                                              setpoint ? "Hз(t)"_cp : "Hв(t)"_cp, GraphKey);
    // Leaving the graph keeps the settings as the controllers' own, written
    // as when their forms are left; the dotted curve belongs to this graph.
    for (const Controller c : {kPID, kPI_D, kI_PD})
        if (tuning.changed[std::size_t(c)]) Remember(SaveSettings(st, c));
    tuning.changed = {};
    tuning.has_previous = false;
    return a.status;
}

// Work-order item 6.
RunStatus CalculationRun() {
    PrepareRun(st);
    RunProgress progress;
    if (RunStatus refused = MakeRuns(st, progress); !refused.ok()) {
        ClearWorkOrderLines();
        SayOnWorkOrder({refused.line});
        return refused;
    }
    scr::window(1, 1, 80, 25);
    gs::SetColors(screens::kRunScreen.cleared_background, screens::kRunScreen.cleared_foreground);
    scr::clrscr();
    gs::Open(screens::kRunScreen.frame);
    progress.Show();
    picture_lines.clear();
    tuning = GraphTuning{};
    exact.clear();
    st.exact_seen = false;
    for (const bool setpoint : {true, false})
        if (gs::GraphStatus shown = Graph(setpoint); !shown.ok())
            return {RunFailure::kGraphicsStart, std::move(shown.line)};
    ShowResultTable(st.I_PD_enabled ? kI_PD : kPI_D);
    return {};
}

// ---- results menu --------------------------------------------------------------

// What the results menu leads to.
enum class After { kWorkOrder, kExit };

After ResultsMenu() {
    const screens::ResultsScreen& r = screens::kResultsScreen;
    gs::Open(r.screen);
    for (std::size_t i = 0; i < picture_lines.size(); ++i) {
        scr::window(1, 1, 80, 25);
        gs::SetColors(r.picture_background, r.picture_foreground);
        const std::string& line = picture_lines[i];
        scr::gotoxy(int(r.picture_centre - line.size() / 2), r.picture_row + int(i));
        scr::cputs(line);
    }
    gs::Open(r.menu.frame);
    gs::SetMenuItems(r.menu.items);
    const gs::HelpScope help(screens::kResultsHelp);
    const int choice = gs::Menu(int(r.menu.items.size()), st.result_item, r.menu.colors.normal, r.menu.colors.highlighted);
    auto print = [](Controller c) {
        looplab::dos::print_report(ReportText(st, c), [](std::string_view line) {
            pending.push_back(S(line));
        });
    };
    switch (choice) {
        case 1: print(kPID); st.result_item = 2; return After::kWorkOrder;
        case 2: print(kPI_D); st.result_item = 3; return After::kWorkOrder;
        case 3: print(kI_PD); st.result_item = 3; return After::kWorkOrder;
        case 4: st.work_item = 1; st.result_item = 1; return After::kWorkOrder;
        case 5: st.work_item = 5; st.result_item = 1; return After::kWorkOrder;
        default: return After::kExit;
    }
}

}  // namespace

gs::GraphScene TuningScene(bool setpoint) { return Scene(setpoint); }
bool TuningKey(int ch, int ext) { return GraphKey(ch, ext); }

// ---- input screens -----------------------------------------------------------------

void EditControllerSettings(Controller kind, ControllerSettings& s) {
    const gs::HelpScope help(screens::kControllerHelp);
    const screens::ControllerForm& c = screens::kControllerForm;
    const auto& f = c.form;
    gs::OpenParameterForm(f.x1, f.y1, f.x2, f.y2, c.titles[std::size_t(kind)],
                          {f.labels[0], f.labels[1], f.labels[2], f.labels[3]});
    int field = 0;
    Real* values[] = {&s.WorkingFrequency, &s.K0, &s.K1, &s.K2};
    do {
        for (int i = 0; i < 4; ++i) MenuItems[std::size_t(i + 1)] = gs::FormRealText(*values[i]);
        gs::Open(f.values);
        field = field >= 4 ? 1 : field + 1;
        field = gs::FieldChooser(4, field, f.chooser.normal, f.chooser.highlighted, gs::LastFieldKey);
        if (field >= 1 && field <= 4) {
            Real& v = *values[field - 1];
            v = gs::ReadReal(1, field, c.field_width, screens::kFieldColors, gs::LastFieldKey, v);
        }
    } while (field != 0);
    gs::Open(f.erase);
}

void EditTransientParameters() {
    const gs::HelpScope help(screens::kParametersHelp);
    TransientParameters& p = st.params;
    const screens::CalculationForm& c = screens::kCalculationForm;
    const auto& f = c.form;
    gs::OpenParameterForm(f.x1, f.y1, f.x2, f.y2, c.title,
                          {f.labels[0], f.labels[1], f.labels[2], f.labels[3], f.labels[4], f.labels[5]});
    int field = 0;
    int16_t* counts[] = {&p.nt, &p.np, &p.npi, &p.ni};
    Real* steps[] = {&p.d1, &p.d2};
    do {
        for (int i = 0; i < 4; ++i) MenuItems[std::size_t(i + 1)] = std::to_string(*counts[i]);
        for (int i = 0; i < 2; ++i) MenuItems[std::size_t(i + 5)] = NarrowRealText(*steps[i]);
        gs::Open(f.values);
        // The fields are as wide as the column: with the text window ending
        // there, a field on the last row would scroll the column off its
        // labels at every key.  One column more, over the blank frame, lets
        // the cursor step past a full field.
        scr::window(c.fields_x1, c.fields_y1, c.fields_x2, c.fields_y2);
        field = field >= 6 ? 1 : field + 1;
        field = gs::FieldChooser(6, field, f.chooser.normal, f.chooser.highlighted, gs::LastFieldKey);
        if (field >= 1 && field <= 4) {
            int16_t& v = *counts[field - 1];
            v = gs::ReadInteger(1, field, c.count_width, screens::kFieldColors, gs::LastFieldKey, v);
        } else if (field >= 5) {
            Real& v = *steps[field - 5];
            v = gs::ReadReal(1, field, c.step_width, screens::kFieldColors, gs::LastFieldKey, v);
        }
    } while (field != 0);
    gs::Open(f.erase);
}

// ---- result table ----------------------------------------------------------------

void ShowResultTable(Controller second) {
    const gs::HelpScope help(screens::kTableHelp);
    const screens::ResultTable& t = screens::kResultTable;
    gs::Open(t.screen);
    gs::Open(t.table);
    if (const std::string why = UnboundedColumnsLine(st, second); !why.empty()) {
        // On the blank row above the header.
        scr::window(t.note_x1, t.note_y, t.note_x2, t.note_y);
        gs::SetColors(t.note_background, t.note_foreground);
        scr::cputs(why.substr(0, std::size_t(t.note_width)));
        scr::window(t.header_x1, t.header_y1, t.header_x2, t.header_y2);
        gs::SetColors(t.header_background, t.header_foreground);
    }
    for (const std::string& line : TableHeader(second)) {
        scr::cputs(line);
        scr::putch('\n');
    }
    scr::window(t.rows_x1, t.rows_y1, t.rows_x2, t.rows_y2);
    scr::clrscr();
    const int nt = std::min<int>(st.params.nt, kMaxPoints);
    // Under the table of every page: a full last page has no row left for
    // it, and shares the prompt's.
    const std::string unstable = UnstableColumnsLine(st, second);
    for (int first = 1; first <= nt; first += 15) {
        const int last = std::min(nt, first + 14);
        for (int i = first; i <= last; ++i) {
            scr::cputs(TableRow(st, second, i));
            scr::putch('\n');
        }
        if (last < nt) {
            scr::cputs(unstable);
            scr::putch('\n');
            scr::cputs(kTablePrompt);
            gs::WaitForEnter();
            scr::clrscr();
        } else {
            scr::cputs(t.bottom);
            scr::putch('\n');
            if (unstable.empty() || last - first < 14) {
                if (!unstable.empty()) {
                    scr::cputs(unstable);
                    scr::putch('\n');
                }
                scr::cputs(kTablePrompt);
            } else {
                scr::cputs(SharedPromptRow(unstable));
            }
            gs::WaitForEnter();
        }
    }
}

// ---- the program -------------------------------------------------------------------

int RunTransGr() {
    scr::open_display();
    gs::EnableHelp(screens::kProgramHelp);
    scr::clrscr();
    st = FreshState();
    pending = LoadFiles(st);
    bool redraw = true;
    for (;;) {
        if (redraw) {
            DrawWorkOrder();
            SayOnWorkOrder(pending);
            pending.clear();
            redraw = false;
        }
        FillWorkItems();
        bool space = false;
        const gs::HelpScope help(screens::kWorkOrderHelp);
        const int item = gs::MenuWithSpace(int(kWork.items.size()), st.work_item, kWork.colors.normal, kWork.colors.highlighted, space);
        st.work_item = item;
        if (space) {
            if (item == 3) st.PI_D_enabled = !st.PI_D_enabled;
            if (item == 4) st.I_PD_enabled = !st.I_PD_enabled;
            continue;
        }
        if (item >= 1 && item <= 5) EscHint();
        switch (item) {
            case 1: {
                TransferFunction& w = st.object;
                gs::EditTransferFunction({w.M, std::span<Real>(w.b).first(7), w.N,
                                          std::span<Real>(w.a).first(7), w.K, w.TAU});
                Remember(SaveObject(st));
                break;
            }
            case 2:
            case 3:
            case 4: {
                const Controller c = Controller(item - 2);
                EditControllerSettings(c, st.settings[std::size_t(c)]);
                Remember(SaveSettings(st, c));
                break;
            }
            case 5: EditTransientParameters(); break;
            case 6:
                if (const RunStatus run = CalculationRun(); run.kind == RunFailure::kRefused) {
                    continue;
                } else if (run.kind == RunFailure::kGraphicsStart) {
                    return gs::EndWithoutGraphics({gs::GraphFailure::kGraphicsStart, run.line});
                }
                if (ResultsMenu() == After::kExit) {
                    scr::window(1, 1, 80, 25);
                    gs::SetColors(0, 7);
                    scr::clrscr();
                    return dos::kExitNormal;
                }
                break;
            // "Выход из программы" of this menu has always ended with status 1.
            case 7: return dos::kExitFailure;
            default: continue;
        }
        redraw = true;
    }
}

}  // namespace looplab::transient_graph
