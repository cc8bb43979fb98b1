// The fitter for Python: quel._core, wrapped by quel/__init__.py. It adds no
// fitting of its own: each call sets batch mode's options and runs batch
// mode's own FitFile, FitTableFile or FitTableSeries, and each result is the
// JSON object batch mode prints for that run, turned into Python objects,
// with its summary row beside it. The fits run with the GIL released, on
// threads of their own, while the calling thread listens for Ctrl-C.
#include <atomic>
#include <csignal>
#include <exception>
#include <functional>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "BatchRun.h"
#include "BatchSummary.h"
#include "NumberText.h"

namespace py = pybind11;
using nlohmann::json;

namespace {

// Any JSON value as Python objects, objects' keys in their order.
template <typename Json>
py::object ToPython(const Json& value)
{
    switch (value.type()) {
    case json::value_t::null: return py::none();
    case json::value_t::boolean: return py::bool_(value.template get<bool>());
    case json::value_t::number_integer: return py::int_(value.template get<long long>());
    case json::value_t::number_unsigned: return py::int_(value.template get<unsigned long long>());
    case json::value_t::number_float: return py::float_(value.template get<double>());
    case json::value_t::string: return py::str(value.template get_ref<const std::string&>());
    case json::value_t::array: {
        py::list list;
        for (const Json& item : value) list.append(ToPython(item));
        return std::move(list);
    }
    case json::value_t::object: {
        py::dict dict;
        for (auto it = value.begin(); it != value.end(); ++it) dict[py::str(it.key())] = ToPython(it.value());
        return std::move(dict);
    }
    default: return py::none();
    }
}

// What one input came to: the JSON objects of its runs (the last counts) and
// its summary row.
struct TFitted {
    std::vector<json> objects;
    nlohmann::ordered_json row;
};

std::vector<json> ObjectsOf(const std::string& printed)
{
    std::vector<json> objects;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) objects.push_back(json::parse(line));
    return objects;
}

// The options as the keyword arguments give them; quel/__init__.py has
// checked their types and values.
TBatchOptions OptionsOf(const py::dict& given)
{
    TBatchOptions options;
    options.json = true;
    options.repeat = 1;
    options.quiet = true;
    options.pattern = given["pattern"].cast<std::string>();
    options.search = given["search"].cast<bool>() ? "on" : "off";
    options.timeLimit = given["time_limit"].cast<double>();
    const py::dict fixed = given["fixed"].cast<py::dict>(), initial = given["initial"].cast<py::dict>();
    std::optional<std::string>* texts[] = {&options.a, &options.b, &options.c, &options.d};
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        if (initial.contains(names[i])) *texts[i] = ShortestText(initial[names[i]].cast<double>());
        if (fixed.contains(names[i])) {
            options.fixed.push_back(names[i]);
            *texts[i] = ShortestText(fixed[names[i]].cast<double>());
        }
    }
    if (!given["x_column"].is_none()) options.x = given["x_column"].cast<std::string>();
    if (!given["y_columns"].is_none()) options.y = given["y_columns"].cast<std::vector<std::string>>();
    options.decimalComma = given["decimal_comma"].cast<bool>();
    return options;
}

// One input: a path, or a series given as x and y.
struct TInput {
    std::string path;             // a file; empty for a series
    std::string name;             // the series' name
    TTableSeries series;
    bool table = false;           // the file is read as a table
    std::string outDir;           // a measurement file's echo and curve files; empty: none
};

std::vector<TFitted> FitInput(const TBatchOptions& options, const TInput& input, bool fileKey)
{
    std::ostringstream out, err;
    std::vector<TFileOutcome> outcomes;
    if (!input.path.empty() && input.table) {
        outcomes = FitTableFile(options, input.path, out, err, false);
    } else if (!input.path.empty()) {
        TOutputFiles outputs{"/dev/null", "/dev/null"};
        if (!input.outDir.empty()) {
            std::string stem = std::filesystem::path(input.path).filename().string();
            if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0) stem.resize(stem.size() - 4);
            const std::string base = (std::filesystem::path(input.outDir) / stem).string();
            outputs = {base + ".echo", base + ".curve"};
        }
        outcomes = {FitFile(options, input.path, outputs, out, err, false, fileKey)};
    } else {
        outcomes = {FitTableSeries(options, input.name, input.name, input.series, {}, out, err, false)};
    }
    // Each outcome printed its one run's object in order, unless Ctrl-C came
    // before the run started.
    const std::vector<json> objects = ObjectsOf(out.str());
    std::vector<TFitted> fitted;
    std::size_t next = 0;
    for (const TFileOutcome& outcome : outcomes) {
        TFitted one;
        if (!outcome.interrupted && next < objects.size()) one.objects.push_back(objects[next++]);
        one.row = SummaryRow(outcome);
        fitted.push_back(std::move(one));
    }
    return fitted;
}

extern "C" void OnPythonInterrupt(int)
{
    BatchInterrupted = true;
}

// Runs `work` with the GIL released. Called on the interpreter's main thread,
// Ctrl-C meanwhile stops the runs as Stop does (and raises no
// KeyboardInterrupt: the results say they were stopped); Python's own handler
// is back when the work is done.
void RunWithoutGil(const std::function<void()>& work, bool mainThread)
{
    BatchInterrupted = false;
    using THandler = void (*)(int);
    const THandler previous = mainThread ? std::signal(SIGINT, OnPythonInterrupt) : SIG_ERR;
    std::exception_ptr failure;
    {
        py::gil_scoped_release release;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (previous != SIG_ERR) std::signal(SIGINT, previous);
    BatchInterrupted = false;
    if (failure) std::rethrow_exception(failure);
}

py::list Results(const std::vector<std::vector<TFitted>>& all, const std::vector<TInput>& inputs)
{
    py::module_ quel = py::module_::import("quel");
    py::object resultType = quel.attr("Result");
    py::list results;
    for (std::size_t i = 0; i < all.size(); ++i) {
        py::list series;
        for (const TFitted& fitted : all[i]) {
            json object = fitted.objects.empty() ? json{{"stopped", true}, {"result", nullptr}, {"warnings", json::array()},
                                                        {"message", nullptr}}
                                                 : fitted.objects.back();
            if (fitted.objects.empty()) object["file"] = inputs[i].path.empty() ? inputs[i].name : inputs[i].path;
            series.append(resultType(ToPython(object), ToPython(fitted.row)));
        }
        results.append(series);
    }
    return results;
}

// fit_many's core: every input on `jobs` threads, results in input order.
py::list FitInputs(const std::vector<TInput>& inputs, const py::dict& given, int jobs)
{
    const TBatchOptions options = OptionsOf(given);
    std::vector<std::vector<TFitted>> all(inputs.size());
    RunWithoutGil([&] {
        std::atomic<std::size_t> next{0};
        auto worker = [&] {
            for (std::size_t i = next++; i < inputs.size(); i = next++) {
                if (BatchInterrupted) continue;
                all[i] = FitInput(options, inputs[i], inputs.size() > 1 || given["many"].cast<bool>());
            }
        };
        std::vector<std::thread> threads;
        for (int t = 1; t < std::min<int>(jobs, static_cast<int>(inputs.size())); ++t) threads.emplace_back(worker);
        worker();
        for (std::thread& thread : threads) thread.join();
    }, given["main_thread"].cast<bool>());
    return Results(all, inputs);
}

TInput SeriesInput(const std::string& name, std::vector<double> y, std::optional<std::vector<double>> x)
{
    TInput input;
    input.name = name;
    input.series.Column = name;
    input.series.Y = std::move(y);
    if (x) {
        input.series.X = std::move(*x);
        input.series.XColumn = "x";
    } else {
        for (std::size_t i = 1; i <= input.series.Y.size(); ++i) input.series.X.push_back(static_cast<double>(i));
    }
    for (std::size_t i = 1; i <= input.series.Y.size(); ++i) input.series.Lines.push_back(static_cast<int>(i));
    return input;
}

}  // namespace

PYBIND11_MODULE(_core, module)
{
    module.doc() = "The fitter's batch mode, called in process; see the quel package.";
    // Each item: ("path", path, table, out_dir) or ("series", name, y, x or None).
    module.def(
        "fit_inputs",
        [](const py::list& items, const py::dict& options, int jobs) {
            std::vector<TInput> inputs;
            for (const py::handle item : items) {
                const py::tuple t = item.cast<py::tuple>();
                if (t[0].cast<std::string>() == "path") {
                    TInput input;
                    input.path = t[1].cast<std::string>();
                    input.table = t[2].cast<bool>();
                    input.outDir = t[3].cast<std::string>();
                    inputs.push_back(std::move(input));
                } else {
                    inputs.push_back(SeriesInput(t[1].cast<std::string>(), t[2].cast<std::vector<double>>(),
                                                 t[3].is_none() ? std::nullopt
                                                                : std::optional(t[3].cast<std::vector<double>>())));
                }
            }
            return FitInputs(inputs, options, jobs);
        },
        py::arg("items"), py::arg("options"), py::arg("jobs"));
    module.def("is_table", [](const std::string& path, const py::dict& options) {
        return IsTableInput(OptionsOf(options), path);
    });
}
