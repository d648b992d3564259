# -*- coding: utf-8 -*-
# The options every module of the collection takes, documented once.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r'''
options:
  folder:
    description:
      - The settings folder of the terminal (the one holding C(orvel.ini)).
    type: path
    required: true
  program:
    description:
      - The OrvelMobile program. A name without C(/) is looked up on the PATH.
    type: str
    default: OrvelMobile
'''
