"""Builds the Python module's extension (cssfilter._native) with the project's
CMake build; see pyproject.toml and python/CMakeLists.txt.

The version is the CMake project's.  CMAKE_BUILD_PARALLEL_LEVEL sets the
build's parallelism (default: the number of processors)."""

import os
import pathlib
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(cssfilter\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        output = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(
            [
                "cmake", "-S", str(ROOT), "-B", str(build),
                "-DCMAKE_BUILD_TYPE=Release",
                "-DCSSFILTER_BUILD_TESTS=OFF",
                "-DCSSFILTER_BUILD_PYTHON=ON",
                f"-DPython_EXECUTABLE={sys.executable}",
                f"-DCSSFILTER_PYTHON_OUTPUT_DIR={output}",
            ],
            check=True,
        )
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "cssfilter_python", "--parallel", jobs],
                       check=True)


setup(
    version=project_version(),
    packages=["cssfilter"],
    package_dir={"cssfilter": "python/cssfilter"},
    ext_modules=[Extension("cssfilter._native", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
