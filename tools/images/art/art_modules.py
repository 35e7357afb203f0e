"""Imports every module that registers drawings."""
