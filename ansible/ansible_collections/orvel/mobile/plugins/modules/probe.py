#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: probe
short_description: Detects the modem unit and starts its screen session
description:
  - Runs C(OrvelMobile --probe --json) with the vessel's settings folder.
  - Detects the modem unit over the stored link settings, starts its screen
    session and reports what it found, as facts. It changes nothing.
  - Fails, with the program's reason, when the session did not start (no
    answer, wrong line settings, the port held by another program).
version_added: "0.1.0"
author: OrvelMobile developers
extends_documentation_fragment:
  - orvel.mobile.common
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
notes:
  - Needs OrvelMobile on the managed host, and a settings folder that the
    remote user may read and write.
'''

EXAMPLES = r'''
- name: Check the link to the modem unit
  orvel.mobile.probe:
    folder: /srv/orvel

- name: Probe with a program outside the PATH
  orvel.mobile.probe:
    folder: /srv/orvel
    program: /opt/orvel/bin/OrvelMobile
  register: unit

- name: Show the model
  ansible.builtin.debug:
    msg: "{{ ansible_facts.orvel_mobile.model }} {{ ansible_facts.orvel_mobile.title }}"
'''

RETURN = r'''
link:
  description: The serial device or LAN address that was used.
  returned: success
  type: str
  sample: /dev/ttyUSB0
detection:
  description: The detection result, C(ok), C(none), C(check speed) or C(busy).
  returned: success
  type: str
  sample: ok
model:
  description: The model number the unit reported.
  returned: success
  type: int
  sample: 1
title:
  description: The window title for the unit.
  returned: success
  type: str
session_started:
  description: Whether the screen session started.
  returned: success
  type: bool
settings:
  description: The settings file that was read.
  returned: success
  type: str
upgrade_menu:
  description: Whether the upgrade menu entry is visible and enabled.
  returned: success
  type: dict
reason:
  description: Why the probe failed.
  returned: failure
  type: str
busy_reason:
  description: Why the port could not be opened.
  returned: failure, when the port was busy
  type: str
ansible_facts:
  description: The same fields, under C(orvel_mobile).
  returned: success
  type: dict
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.orvel.mobile.plugins.module_utils.orvel_mobile import (
    COMMON_ARGUMENT_SPEC,
    run_mode,
)


def main():
    module = AnsibleModule(argument_spec=dict(COMMON_ARGUMENT_SPEC), supports_check_mode=True)
    # Probing only reads, so check mode runs it as well: the facts are true
    # either way.
    result = run_mode(module, ['--probe'])
    facts = dict((k, v) for k, v in result.items() if k not in ('ok', 'changed'))
    module.exit_json(changed=False, ansible_facts=dict(orvel_mobile=facts), **facts)


if __name__ == '__main__':
    main()
