"""The exceptions of the cssfilter module."""


class FilterError(Exception):
    """The filter returned a status other than 0.

    ``status`` is the number (1 bad input, 3 out of memory, 5 output failed,
    9 conversion failed, 10 version too new, 11 bad style name); the message
    says it in words, as the cssfilter tool does ("import failed: conversion
    failed (9)").
    """

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


class StyleListError(ValueError):
    """A style list that cannot be turned into host records (which style, which field)."""
