// cssfilter._native: the tool's conversions for Python.  The calls take and
// give JSON text, the tool's own (`import --format json`, the style lists
// `export` reads, `report --format json`), so that the module and the tool
// can never disagree on a field's name or value; cssfilter/__init__.py turns
// the text into Python objects and back.  The conversions run in-process
// on the library's archive, as the tool's do, with the GIL held.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "block_builder.h"
#include "block_decoder.h"
#include "cssfilter/cssfilter.h"
#include "host_io.h"
#include "import_report.h"
#include "le_bytes.h"
#include "text_codec.h"

namespace py = pybind11;
using namespace cssfilter_cli;

namespace {

InputEncoding encodingOf(const std::string &word) {
  if (word == "auto") return {};
  if (word == "utf-8" || word == "cp1252") return {word};
  throw py::value_error("encoding must be \"auto\", \"utf-8\" or \"cp1252\", not \"" + word + "\"");
}

Bytes bytesOf(const py::bytes &data) {
  const std::string text = data;
  return Bytes(text.begin(), text.end());
}

// The style sheet's bytes as the filter gets them, as the tool reads a file.
Bytes styleText(const py::bytes &css, const std::string &encoding) {
  return importText(bytesOf(css), encodingOf(encoding));
}

std::string importJson(const py::bytes &css, const std::string &encoding) {
  const Bytes block = runImport(styleText(css, encoding));
  return blockToJson(decodeStyleBlock(block)).dump();
}

// The CSS text the export writes, in UTF-8 (the filter writes Windows-1252).
std::string exportCss(const std::string &styleListJson) {
  Json document;
  try {
    document = Json::parse(styleListJson);
  } catch (const Json::exception &e) {
    throw StyleListError(std::string("not JSON: ") + e.what());
  }
  const Bytes block = documentBlockFromJson(document);
  const Bytes text = runExportToMemory(block);
  return ansiToUtf8(std::string(text.begin(), text.end()));
}

std::string reportJson(const py::bytes &css, const std::string &name, const std::string &encoding,
                       bool onlyDropped) {
  ReportFilter filter;
  filter.onlyDropped = onlyDropped;
  return reportToJson(reportImport(name, styleText(css, encoding)), filter).dump();
}

}  // namespace

PYBIND11_MODULE(_native, m) {
  m.doc() = "The cssfilter library's conversions, as the cssfilter tool runs them (JSON text in and out)";
  m.attr("version") = CSSFILTER_VERSION_STRING;
  m.attr("library_version") = cssfilter_version_string();

  // The exceptions are the package's own (cssfilter/_errors.py).
  // The classes are held for the life of the process (never released, so
  // that nothing is freed after the interpreter ends).
  py::module_ errors = py::module_::import("cssfilter._errors");
  static py::handle filterError = py::object(errors.attr("FilterError")).release();
  static py::handle styleListError = py::object(errors.attr("StyleListError")).release();
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const FilterFailure &e) {
      PyErr_SetObject(filterError.ptr(), filterError(e.what(), e.status).ptr());
    } catch (const StyleListError &e) {
      PyErr_SetString(styleListError.ptr(), e.what());
    } catch (const MalformedBlock &e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    }
  });

  m.def("import_json", &importJson, py::arg("css"), py::arg("encoding"),
        "QM_Import of a style sheet's bytes; the block as `cssfilter import --format json` shows it");
  m.def("export_css", &exportCss, py::arg("style_list_json"),
        "QM_Export (memory mode) of the document block built from a JSON style list; the CSS in UTF-8");
  m.def("report_json", &reportJson, py::arg("css"), py::arg("name"), py::arg("encoding"),
        py::arg("only_dropped"), "`cssfilter report --format json` of a style sheet's bytes");
}
