#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: phonebook
short_description: Enforces the modem unit's phone book
description:
  - Runs C(OrvelMobile --phonebook-replace SRC --json) with the vessel's
    settings folder, so that the unit's phone book holds exactly the entries
    of the file I(src).
  - The program reads the unit's book first. When it equals the file's
    entries nothing is sent and the task reports C(changed=false); otherwise
    the book is erased, the file's entries are written and the unit stores
    them.
  - In check mode the program compares only (C(--check)) and writes nothing.
  - With C(--diff) the unit's entries before and the file's entries are
    shown as file texts.
version_added: "0.1.0"
author: OrvelMobile developers
extends_documentation_fragment:
  - orvel.mobile.common
options:
  src:
    description:
      - The phone book file on the managed host, one entry per line with
        C(|) between the fields (as C(OrvelMobile --phonebook-save) writes
        it).
    type: path
    required: true
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
'''

EXAMPLES = r'''
- name: Copy the fleet's phone book to the PC
  ansible.builtin.copy:
    src: files/PhoneBook.txt
    dest: /srv/orvel/fleet-book.txt
    mode: "0644"

- name: Enforce it on the unit
  orvel.mobile.phonebook:
    folder: /srv/orvel
    src: /srv/orvel/fleet-book.txt
'''

RETURN = r'''
file:
  description: The phone book file that was compared or written.
  returned: success
  type: str
before:
  description: The unit's entries before the task.
  returned: success
  type: list
  elements: str
after:
  description: The file's entries, which the unit holds after a replace.
  returned: success
  type: list
  elements: str
reason:
  description: Why the replace failed, and how many entries the unit holds.
  returned: failure
  type: str
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.orvel.mobile.plugins.module_utils.orvel_mobile import (
    COMMON_ARGUMENT_SPEC,
    file_result,
    run_mode,
)


def main():
    spec = dict(COMMON_ARGUMENT_SPEC)
    spec.update(src=dict(type='path', required=True))
    module = AnsibleModule(argument_spec=spec, supports_check_mode=True)
    src = module.params['src']
    mode = ['--phonebook-replace', src]
    if module.check_mode:
        mode.append('--check')
    result = run_mode(module, mode)

    output = file_result(module, result, src, 'unit phone book')
    module.exit_json(**output)


if __name__ == '__main__':
    main()
